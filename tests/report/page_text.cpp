// Page file, style sheet, page head and the small HTML builders.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

#include "kit/folder_names.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "report/page_context.h"
#include "report/page_file.h"

namespace {

using testpages::readFile;

// Reads a reference copy from the fixtures folder's report subfolder; the style sheet test
// compares its output with it byte for byte.
std::string fixture(const std::string& name) {
  return readFile(std::string(DSH60_FIXTURES_DIR) + "/report/" + name);
}

}  // namespace

// The first page holds three lines: "página ñ €" is ten code-page bytes plus CRLF (12), the empty
// line is only CRLF (2), and the unmapped character becomes the eight-byte reference "&#20013;"
// plus CRLF (10), which gives 24.
TEST(PageFile, LinesCrLfCp1252AndTruncation) {
  const std::string path = platform::tempFolder() + "p.htm";
  {
    report::PageFile f;
    f.open(path);
    f.writeLine("página ñ €");
    f.writeLine("");
    f.writeLine("\xe4\xb8\xad");  // no code-page mapping
    EXPECT_EQ(f.bytesWritten(), 12u + 2 + 10);
  }  // closed by the destructor
  EXPECT_EQ(readFile(path), "p\xe1gina \xf1 \x80\r\n\r\n&#20013;\r\n");
  {
    // Opening the same path again replaces the earlier page whole, so only "x" remains after this
    // close.
    report::PageFile f;
    f.open(path);
    f.writeLine("x");
  }
  EXPECT_EQ(readFile(path), "x\r\n");

  // A PageFile that was never opened raises error 52 on writeLine. An open in a folder that does
  // not exist raises 75.
  report::PageFile closed;
  try {
    closed.writeLine("y");
    FAIL() << "write on a closed file";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 52);
  }
  try {
    closed.open(platform::tempFolder() + "missing/dir/p.htm");
    FAIL() << "open in a missing folder";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 75);
  }
}

TEST(PageFile, CharactersWithoutAByteInvalidUtf8AndNul) {
  struct Case {
    std::string in, out;
  };
  // Characters with no Windows-1252 byte become decimal references. Bytes that are not valid UTF-8
  // pass through unchanged. NUL is dropped. Characters the code page does hold become their single
  // byte.
  const Case cases[] = {
      {"日本 한국", "&#26085;&#26412; &#54620;&#44397;"},
      {"2\u202f874\u202f583,20", "2&#8239;874&#8239;583,20"},  // French group separator
      {"\xf0\x9f\x98\x80", "&#128512;"},
      {"Pe\xf1" "a & caf\xe9", "Pe\xf1" "a & caf\xe9"},          // Latin-1 bytes kept as Windows-1252
      {"a\x80" "b", "a\x80" "b"},
      {"\xc0\xaf \xed\xa0\x80", "\xc0\xaf \xed\xa0\x80"},   // overlong, surrogate: bytes
      {std::string("a\0b", 3), "ab"},
      {"\xe2\x82\xac \xc2\xa0", "\x80 \xa0"},
  };
  const std::string path = platform::tempFolder() + "c.htm";
  // Each case opens and closes the same path, so the file holds only that case's line.
  for (const Case& c : cases) {
    report::PageFile f;
    f.open(path);
    f.writeLine(c.in);
    f.close();
    EXPECT_EQ(readFile(path), c.out + "\r\n") << c.in;
  }
}

TEST(PageFile, ReplacesThePageWholeAndNeverWritesThroughALink) {
  const std::string dir = platform::tempFolder();
  const std::string path = dir + "DSH60.htm", target = dir + "target.txt";
  {
    std::ofstream t(target, std::ios::binary);
    t << "keep";
  }
  // The page path is a symbolic link to target. The close must replace the link itself and leave
  // the file it points to as it was.
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  report::PageFile f;
  f.open(path);
  f.writeLine("new");
  // Writes go to a temporary file, so the path keeps its old content and placed() stays false
  // until close renames the new page into place.
  EXPECT_EQ(readFile(path), "keep") << "nothing of the new page shows before close";
  EXPECT_FALSE(f.placed());
  f.close();
  EXPECT_TRUE(f.placed());
  EXPECT_EQ(readFile(target), "keep");
  EXPECT_EQ(readFile(path), "new\r\n");
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A page that cannot be put in place raises 57, is not the one in place
  // (the refresh would rewrite a page not on screen) and leaves no temporary file.
  const std::string blocked = dir + "blocked.htm";
  // A folder with a file inside cannot be replaced by the rename, so this close fails with 57.
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  {
    std::ofstream inside(blocked + "/x", std::ios::binary);
  }
  report::PageFile g;
  g.open(blocked);
  g.writeLine("half");
  try {
    g.close();
    FAIL() << "close over a folder";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 57);
  }
  EXPECT_FALSE(g.placed());
  // Temporary pages carry ".~" in their names. None may survive a failed close.
  const auto temps = testkit::namesIn(dir, [](const std::string& name) { return name.find(".~") != std::string::npos; });
  EXPECT_EQ(temps.size(), 0u);
}

// A run that died with our pid left its temporary pages behind: their names
// are passed over and the files stay as they were.
TEST(PageFile, TemporaryNamesOfADeadRunWithOurPidAreLeftAlone) {
  const std::string dir = platform::tempFolder();
  const std::string path = dir + "DSH60.htm";
  // Temporary names take the form "DSH60.htm.~<pid>-<n>". Opening the probe shows the counter this
  // process is at.
  auto temps = [&] {
    return testkit::namesIn(dir, [](const std::string& name) { return name.rfind("DSH60.htm.~", 0) == 0; });
  };
  report::PageFile probe;
  probe.open(path);
  const std::vector<std::string> mine = temps();
  ASSERT_EQ(mine.size(), 1u);
  const std::string prefix = "DSH60.htm.~" + std::to_string(getpid()) + "-";
  ASSERT_EQ(mine[0].rfind(prefix, 0), 0u);
  // next is the counter after the probe's. The planted names are the probe's own (next-1) and the
  // three after it.
  const unsigned next = unsigned(std::stoul(mine[0].substr(prefix.size()))) + 1;
  probe.close();
  // The names the next opens would take, and one taken before.
  std::vector<std::string> planted;
  // Each planted file holds "dead run n", so the check below can tell whether any was overwritten
  // or removed.
  for (unsigned n : {next - 1, next, next + 1, next + 2}) {
    planted.push_back(dir + prefix + std::to_string(n));
    std::ofstream(planted.back(), std::ios::binary) << "dead run " << n;
  }
  report::PageFile f;
  f.open(path);
  f.writeLine("page");
  f.close();
  EXPECT_EQ(readFile(path), "page\r\n");
  for (size_t i = 0; i < planted.size(); ++i)
    EXPECT_EQ(readFile(planted[i]), "dead run " + std::to_string(next - 1 + i)) << planted[i];
  // Only the four planted files remain. The new page's own temporary was renamed away and no
  // planted one was removed.
  EXPECT_EQ(temps().size(), planted.size());
}

// A page whose writing failed part way (a full disk, here a file size
// limit) is not put in place by the close that follows: the previous page stays.
TEST(PageFile, AFailedWriteKeepsThePreviousPageThroughClose) {
  const std::string path = platform::tempFolder() + "full.htm";
  {
    std::ofstream t(path, std::ios::binary);
    t << "keep";
  }
  // The fork keeps the file size limit and the ignored signal inside the child. The parent reads
  // only the exit status.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is 100 KiB (102,400 bytes). The loop below asks for 4000 lines of 102 bytes each,
    // about 408,000 bytes, so a write must fail on the way.
    rlimit lim{100 * 1024, 100 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(2);
    int raised = 0;
    {
      report::PageFile f;
      f.open(path);
      try {
        for (int i = 0; i < 4000; ++i) f.writeLine(std::string(100, 'x'));
      } catch (const vb::Error& e) {
        raised = e.number;
      }
      try {
        f.close();
      } catch (const vb::Error&) {
      }
    }
    // The child exits 0 only if the writes raised 57. It exits 3 if they raised nothing or another
    // number, and 2 if the limit could not be set.
    _exit(raised == 57 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(readFile(path) == "keep") << "a truncated page was put in place";
}

TEST(StyleSheet, TwentyNineExactLinesBesideThePages) {
  report::ClassHTML html;
  const std::string folder = platform::tempFolder() + "css";
  // The folder name is single-quoted for the shell. mkdir -p accepts a folder that already exists.
  ASSERT_EQ(::system(("mkdir -p '" + folder + "'").c_str()), 0);
  // A folder given without its final separator gets exactly one.
  html.writeStyleCSS(folder);
  EXPECT_EQ(readFile(folder + "/Style.css"), fixture("Style.css"));
  // Extra trailing separators still yield the same file in the same place.
  html.writeStyleCSS(folder + "//");
  EXPECT_EQ(readFile(folder + "/Style.css"), fixture("Style.css"));
}

TEST(StyleSheet, FailureNamesTheFileThenTheLibraryDialog) {
  platform::ScriptedUi ui;
  platform::setUi(&ui);
  const std::string path = platform::tempFolder() + "missing/Style.css";
  platform::ScriptedUi::Expect box;
  box.prompt = "Archivo temporal: " + path;
  box.style = platform::mb::OKOnly;
  platform::ScriptedUi::Expect dialog;
  dialog.promptContains = "Rutina: ClassHTML.WriteStyleCSS";
  dialog.answer = platform::mb::Abort;
  // The expectations are met in order: first the OK box naming the file, then the library's error
  // dialog, answered Abort.
  ui.expect(box).expect(dialog);
  report::ClassHTML().writeStyleCSS(platform::tempFolder() + "missing");
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_FALSE(std::ifstream(path).good());
  // The library's dialog keeps no error log.
  EXPECT_FALSE(std::ifstream(platform::tempFolder() + "KVERR.LOG").good());
  platform::setUi(nullptr);
}

TEST(PageHead, OneLineWithPinnedDate) {
  // The pinned clock keeps the generation stamp in the head constant, so the whole string can be
  // compared.
  platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
  report::ClassHTML html;
  const std::string head =
      "<HTML><HEAD><META NAME=\"\"; GENERATOR; \"\"; CONTENT = \"\"Tablero de Control\"\" > "
      "<META HTTP-EQUIV=\"\"Content-Type\"\"; CONTENT = \"\"; Text / html; Charset = iso - 8859 - 1; \"\" > "
      "<!-- Pagina generada por el Tablero de Control - 06-05-2024--><TITLE> DSH600</TITLE>"
      "<LINK REL =\"stylesheet\" TYPE=\"text/css\" HREF=\"Style.css\" TITLE=\"Style\"></HEAD>";
  // With true the head ends at </HEAD>; with false it also opens <BODY>.
  EXPECT_EQ(html.getCabeceraHTML("DSH600", true), head);
  EXPECT_EQ(html.getCabeceraHTML("DSH600", false), head + "<BODY>");
  platform::setClock(nullptr);
}

TEST(PageText, Builders) {
  using report::ClassHTML;
  EXPECT_EQ(ClassHTML::getHipertexto("a b", "c", ""), "<A HREF=\"a b\">c</A>");
  EXPECT_EQ(ClassHTML::getHipertexto("u", "c", "f"), "<A HREF=\"u\" TARGET=\"f\">c</A>");
  // A text that is only blanks becomes "&nbsp". Any text with a visible character is returned
  // unchanged, blanks included.
  EXPECT_EQ(ClassHTML::getCadenaVacia("  "), "&nbsp");
  EXPECT_EQ(ClassHTML::getCadenaVacia(" x "), " x ");
  EXPECT_EQ(ClassHTML::getCadenaConColor("red", "t"), "<FONT COLOR=red> t</FONT>");
  EXPECT_EQ(ClassHTML::getCadenaNegrita("t"), "<STRONG> t </STRONG>");
  EXPECT_EQ(ClassHTML::getAnchor("n"), "<A NAME=\"n\"></A>");
  EXPECT_EQ(ClassHTML::getTable("<TD>c</TD>", "<TR></TR>", true),
            "<TABLE BORDER=1 CELLPADDING=3 CELLSPACING=0 WIDTH=100%><TR ALIGN=Center BORDER=1 "
            "CLASS=TableCaption><TD>c</TD> </TR><TR></TR></TABLE><HR> <BR>");
  ClassHTML h;
  h.setFicheroProyecto("idx.htm");
  // The first flag enables only the index button, which links to the file set by
  // setFicheroProyecto. The four false flags give disabled cells.
  EXPECT_EQ(h.getBarraNavegadorHTML(true, false, false, false, false),
            "<TABLE BORDER=0 WIDTH=100% CELLPADDING=1 CELLSPACING=0><TR>"
            "<TD CLASS=BotonEnabled> <A HREF=\"idx.htm\">Indice</A> </TD>"
            "<TD CLASS=BotonDisabled> Descripción </TD><TD CLASS=BotonDisabled> Controles </TD>"
            "<TD CLASS=BotonDisabled> Variables </TD><TD CLASS=BotonDisabled> Rutinas </TD>"
            "</TR></TABLE><HR><BR>");
  // With true only </HTML> is returned. With false a small-font footer comes first and
  // </BODY></HTML> closes it.
  EXPECT_EQ(h.getCierreHTML(true), "</HTML>");
  const std::string c = h.getCierreHTML(false);
  EXPECT_EQ(c.substr(0, 15), "<font size=-1>E");
  EXPECT_EQ(c.substr(c.size() - 14), "</BODY></HTML>");
}

TEST(PageFile, TwoWritersOnOneFolderNeverShowAPartialPage) {
  const std::string path = platform::tempFolder() + "DSH60.htm";
  // Starting with no file, reads made before the first page is placed come back empty and are not
  // counted.
  std::remove(path.c_str());
  // Each writer writes its own whole page, over and over; a reader must only
  // ever see one of the two whole pages.
  auto page = [](char who) {
    std::string p;
    // Each whole page is 400 lines of 60 letters plus CRLF: 400 × 62 = 24,800 bytes.
    for (int i = 0; i < 400; ++i) p += std::string(60, who) + "\r\n";
    return p;
  };
  std::vector<pid_t> writers;
  for (char who : {'A', 'B'}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        for (int round = 0; round < 300; ++round) {
          report::PageFile f;
          f.open(path);
          for (int i = 0; i < 400; ++i) f.writeLine(std::string(60, who));
          f.close();
        }
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  const std::string a = page('A'), b = page('B');
  int reads = 0, bad = 0;
  // The reader keeps reading until both writers have exited. It compares every non-empty read with
  // the two whole pages.
  for (bool running = true; running;) {
    std::string seen = readFile(path);
    if (!seen.empty()) {
      ++reads;
      if (seen != a && seen != b) ++bad;
    }
    running = false;
    for (pid_t w : writers)
      if (waitpid(w, nullptr, WNOHANG) == 0) running = true;
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  // After both writers finish, the page in place must still be one of the two whole pages.
  EXPECT_TRUE(readFile(path) == a || readFile(path) == b);
}

// The balance cells of a row total kept as text: the shortest form of a
// number is its own absolute text; any other text goes through the number,
// under every regional setting.
TEST(PageText, BalanceCellsOfATextTotal) {
  struct Case {
    const char* saldo;  // with "," for the decimal separator
    const char* marker;
    const char* absolute;
  };
  // A positive balance gets "(D) ", a negative one "(H) ", and zero, empty or "-0" none. The
  // second cell is the absolute value. "1234,50" and "007" are rewritten through the number as
  // "1234,5" and "7". The 16-digit value falls back to 15 significant digits in E notation.
  const Case cases[] = {
      {"1234,5", "(D) ", "1234,5"},         {"-1234,5", "(H) ", "1234,5"},   {"0", "", "0"},
      {"", "", "0"},                        {"0,5", "(D) ", "0,5"},          {"-0,0001", "(H) ", "0,0001"},
      {"123456789012345", "(D) ", "123456789012345"},                        {"-99999999999,9999", "(H) ", "99999999999,9999"},
      {"1234567890123456", "(D) ", "1,23456789012346E+15"},                  {"1234,50", "(D) ", "1234,5"},
      {"007", "(D) ", "7"},                 {"-0", "", "0"},                 {"1e3", "(D) ", "1000"},
  };
  for (const vb::Locale& l : {vb::Locale::esAR(), vb::Locale::enUS()}) {
    vb::Locale::setCurrent(l);
    const char dec = char(l.decimal);
    // Replaces each "," of a case with the current locale's decimal separator, so one table serves
    // both settings.
    auto local = [&](std::string s) {
      for (char& ch : s)
        if (ch == ',') ch = dec;
      return s;
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(local(c.saldo));
      EXPECT_EQ(report::balanceTextCells(local(c.saldo), "R"),
                "<TD CLASS=R align=center>" + std::string(c.marker) + "</TD><TD CLASS=R align=right> " +
                    local(c.absolute) + "</TD>");
    }
  }
  // The locale is process-wide, so it is put back to the Argentine setting the other tests expect.
  vb::Locale::setCurrent(vb::Locale::esAR());
}
