// The program-wide error report: dialog texts, the exact KVERR.LOG bytes and
// the answer, for one table of errors; and a log that cannot be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/text.h"
#include "startup/error_report.h"

namespace {

// Tests MuestraError under a pinned clock and exe name. For each case the table deletes the error
// log, scripts the expected message box and calls the report. It then compares the answer returned
// and the exact log bytes, which are Windows-1252 text ending in CRLF. A second test appends two
// lines to one log. A third puts the temp folder under a regular file, so the log cannot be
// written, and checks that the dialog still shows and its answer comes back.
std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MuestraErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This pinned moment is what the table's stamp "03-07-2024 14:05:09" expects: month first,
    // then day and four-digit year.
    platform::setClock([] { return vb::Date{2024, 3, 7, 14, 5, 9}; });
    // The title falls back to this name when the error has no source, as in the "answer OK has no
    // word" case.
    platform::setExeName("dsh60");
  }
  void TearDown() override {
    platform::setClock(nullptr);
    // This undoes the temp folder that the unwritable-log test points under a regular file.
    platform::setTempFolder("");
  }
};

TEST_F(MuestraErrorTest, Table) {
  struct Case {
    const char* name;
    vb::Error err;
    std::string rutina;
    int answer;
    std::string title, message, line;  // line "" = none written
    int result;
  };
  const std::string stamp = "03-07-2024 14:05:09";
  const std::vector<Case> cases = {
      {"error 0", vb::Error(0, "nada", "X"), "Cfg", 5, "", "", "", 0},
      {"91 from MenuExes, Ignore", vb::Error(91, " Object variable not set ", "dsh60"), "MenuExes", 5,
       "dsh60 - MenuExes Aviso al operador!!! - 2 ",
       "Ha ocurrido el Siguiente Error (91) Object variable not set",
       stamp + " Rutina: - MenuExes Mensaje Ha ocurrido el Siguiente Error (91) Object variable not set "
               "Respondió : Ignorar",
       5},
      {"negative number, Retry", vb::Error(-2147467259, "Fallo", "Provider"), "Cfg", 4,
       "Provider - Cfg Aviso al operador!!! - 2 ", "Ha ocurrido el Siguiente Error (-2147467259) Fallo",
       stamp + " Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (-2147467259) Fallo Respondió : Reintentar",
       4},
      {"no routine, Abort", vb::Error(13, "Type mismatch", "dsh60"), "", 3, "dsh60 Aviso al operador!!! - 2 ",
       "Ha ocurrido el Siguiente Error (13) Type mismatch",
       stamp + " Rutina:  Mensaje Ha ocurrido el Siguiente Error (13) Type mismatch Respondió : Abortar", 3},
      {"answer OK has no word", vb::Error(5, "Invalid", ""), "R", 1, "dsh60 - R Aviso al operador!!! - 2 ",
       "Ha ocurrido el Siguiente Error (5) Invalid",
       stamp + " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) Invalid Respondió : ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = startup::kverrPath();
    std::filesystem::remove(log);
    platform::ScriptedUi ui;
    // Error 0 scripts no dialog, so any box shown for it would be unexpected and would make
    // ui.ok() fail.
    if (c.err.number != 0) ui.expectMsgBox(c.answer, c.message, 18, c.title);
    platform::ScopedUi scope(ui);
    // With std::nullopt passed as the style, the box is expected with style 18.
    EXPECT_EQ(startup::MuestraError(c.err, std::nullopt, c.rutina), c.result);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    // The log exists even for error 0 (opened before anything else).
    ASSERT_TRUE(std::filesystem::exists(log));
    // The file is Windows-1252 ("Respondió" has one byte 0xF3).
    EXPECT_EQ(readAll(log), c.line.empty() ? "" : platform::toCp1252(c.line) + "\r\n");
  }
}

TEST_F(MuestraErrorTest, LinesAppendInCp1252) {
  platform::ScriptedUi ui;
  // The two answers, 6 and 7, are logged as "Sí" and "No".
  ui.expectMsgBox(6).expectMsgBox(7);
  platform::ScopedUi scope(ui);
  startup::MuestraError(vb::Error(1, "año", "s"), 4 + 32, "A");
  startup::MuestraError(vb::Error(2, "b", "s"), 4 + 32, "B");
  const std::string bytes = readAll(startup::kverrPath());
  // The test searches with find instead of comparing the whole file, because the log is not
  // removed first and earlier lines may come before these.
  EXPECT_NE(bytes.find("(1) a\xF1o Respondi\xF3 : S\xED\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("(2) b Respondi\xF3 : No\r\n"), std::string::npos);
}

TEST_F(MuestraErrorTest, UnwritableLogStillShowsDialog) {
  // Tests run as root: a folder under a regular file is the one that cannot be written.
  const std::string plain = platform::joinPath(platform::dataFolder(), "plain");
  // A regular file named plain means plain/tmp can never become a folder.
  std::ofstream(plain) << "x";
  platform::setTempFolder(plain + "/tmp");
  platform::ScriptedUi ui;
  ui.expectMsgBox(5);
  platform::ScopedUi scope(ui);
  // The answer still comes back even though the log write fails.
  EXPECT_EQ(startup::MuestraError(vb::Error(91, "x", "s"), std::nullopt, "R"), 5);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
