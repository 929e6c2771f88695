// The utility classes: system, utilities and their helpers.
#include <gtest/gtest.h>

#include "kit/vb_error.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/process_launcher.h"
#include "platform/scripted_ui.h"
#include "platform/zeltnet.h"

using namespace zeltnet;
using vb::Currency;
using vb::Locale;
using vb::Variant;

// TextoAMoneda reads text through the current locale, set per row, so "1234.5" under AR is 12345.
// Blank text is zero and non-numeric text raises 13. ValorATexto writes the amount back in the
// same locale. Cents round half to even: 0,00025 gives 0.0002.
TEST(Zeltnet, AmountTextBothWaysPerLocale) {
  clsUtilidades u;
  struct Case { Locale loc; const char* text; const char* amount; const char* back; int error; };
  const Case cases[] = {
      {Locale::esAR(), "1.234,5", "1234.5", "1234,5", 0},
      {Locale::esAR(), "", "0", "0", 0},
      {Locale::esAR(), "   ", "0", "0", 0},
      {Locale::esAR(), "abc", "", "", 13},
      {Locale::esAR(), "0,00025", "0.0002", "0,0002", 0},
      {Locale::esAR(), "0,00035", "0.0004", "0,0004", 0},
      {Locale::esAR(), "1234.5", "12345", "12345", 0},  // never feed it C-locale text
      {Locale::enUS(), "1,234.5", "1234.5", "1234.5", 0},
      {Locale::enUS(), "0.00035", "0.0004", "0.0004", 0},
      {Locale::enUS(), "abc", "", "", 13},
  };
  for (const auto& c : cases) {
    Locale::setCurrent(c.loc);
    // Failing rows check only the raised number and skip the round trip.
    if (c.error) {
      EXPECT_EQ(errorOf([&] { u.TextoAMoneda(c.text); }), c.error) << c.text;
      continue;
    }
    Currency m = u.TextoAMoneda(c.text);
    EXPECT_EQ(m.plain(), c.amount) << c.text;
    EXPECT_EQ(u.ValorATexto(Variant(m)), c.back) << c.text;
  }
  // AR is set again for the checks that follow: Null and Empty give "", doubles use ",", dates are
  // day first and booleans read True.
  Locale::setCurrent(Locale::esAR());
  EXPECT_EQ(u.ValorATexto(Variant(vb::Null{})), "");
  EXPECT_EQ(u.ValorATexto(Variant()), "");
  EXPECT_EQ(u.ValorATexto(Variant(10.5)), "10,5");
  EXPECT_EQ(u.ValorATexto(Variant(vb::Date{2024, 1, 2, 0, 0, 0})), "02/01/2024");
  EXPECT_EQ(u.ValorATexto(Variant(true)), "True");
  // The text is trimmed and read in the current locale, and non-numeric text raises 13, as in
  // TextoAMoneda.
  EXPECT_EQ(u.TextoAEntero("12,5"), 12);
  EXPECT_EQ(u.TextoAEntero(" 3 "), 3);
  EXPECT_EQ(errorOf([&] { u.TextoAEntero("x"); }), 13);
}

// RellenarCeros fills with zeros from the left only when the trimmed value is all ASCII digits: "
// 1" gives 0001 and 7 gives 007. Any other value, including "1.5" and a full-width digit, is
// padded with blanks on the right, leading blanks kept. Longer values keep their leftmost
// characters ("12345" gives 1234). Null pads to blanks, and with no width the value is left
// unchanged.
TEST(Zeltnet, FixedWidthKeys) {
  clsUtilidades u;
  struct Case { Variant v; std::optional<int> width; const char* zeros; const char* blanks; };
  const Case cases[] = {
      {"1", 4, "0001", "1   "},
      {"   1", 4, "0001", "   1"},
      {"FC", 4, "FC  ", "FC  "},
      {" A1", 4, " A1 ", " A1 "},
      {"12345", 4, "1234", "1234"},
      {"", 4, "    ", "    "},
      {"1.5", 4, "1.5 ", "1.5 "},   // only all-digit values are zero-filled
      {"０1", 3, "０1 ", "０1 "},     // full-width digit is not ASCII
      {int64_t(7), 3, "007", "7  "},
      {vb::Null{}, 2, "  ", "  "},
      {"  42 ", std::nullopt, "  42 ", "  42 "},  // no width: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u.RellenarCeros(c.v, c.width), c.zeros) << c.zeros;
    EXPECT_EQ(u.RellenarTexto(c.v, c.width), c.blanks) << c.blanks;
  }
  // AlinearTexto pads on the left. Too-long text keeps its rightmost characters, so "123456" at 4
  // gives 3456. Width 0 returns the text as it is.
  EXPECT_EQ(u.AlinearTexto("1.234,50", 10), "  1.234,50");
  EXPECT_EQ(u.AlinearTexto("123456", 4), "3456");
  EXPECT_EQ(u.AlinearTexto("abc", 0), "abc");
}

TEST(Zeltnet, TextHelpers) {
  clsUtilidades u;
  // Words are separated by runs of blanks, tabs and line breaks, so leading, trailing and doubled
  // separators add no words.
  EXPECT_EQ(u.ContarPalabras(""), 0);
  EXPECT_EQ(u.ContarPalabras("len"), 1);
  EXPECT_EQ(u.ContarPalabras(" select\t*\r\nfrom  x "), 4);
  // Every listed text is removed wherever it appears.
  EXPECT_EQ(u.LimpiarTexto("a=b|c,d", "=", "|", ","), "abcd");
  // The removal works on whole characters, so a two-byte character goes as a unit.
  EXPECT_EQ(u.LimpiarTexto("x\xC3\xBFy\0z", "\xC3\xBF"), std::string("xy\0z"));  // code point, not byte
  // A NUL passed with an explicit length is removed like any other character.
  EXPECT_EQ(u.LimpiarTexto(std::string("a\0b", 3), std::string_view("\0", 1), "\xC3\xBF"), "ab");
  // Reemplazar is case-sensitive; ReemplazarTexto matches any case.
  EXPECT_EQ(u.Reemplazar("aAa", "a", "x"), "xAx");
  EXPECT_EQ(u.ReemplazarTexto("aAa", "a", "x"), "xxx");
  // Backslashes become slashes, and the path ends in exactly one slash, however many it had.
  EXPECT_EQ(u.NormalizarRuta("C:\\APP"), "C:/APP/");
  EXPECT_EQ(u.NormalizarRuta("/app//"), "/app/");
  // Desencriptar undoes Encriptar and returns text that is not in encoded form unchanged.
  EXPECT_EQ(u.Desencriptar(u.Encriptar("Kalvoro")), "Kalvoro");
  EXPECT_EQ(u.Desencriptar("no hex"), "no hex");
}

TEST(Zeltnet, AjustarTextoAndAmountInWords) {
  clsUtilidades u;
  // With the clock fixed, an empty text becomes today's date, and a given date is trimmed and
  // zero-padded to dd/mm/yyyy. setClock(nullptr) puts the real clock back.
  platform::setClock([] { return vb::Date{2024, 3, 5, 10, 0, 0}; });
  std::string t;
  u.AjustarTexto(t);
  EXPECT_EQ(t, "05/03/2024");
  t = " 1/2/2023 ";
  u.AjustarTexto(t);
  EXPECT_EQ(t, "01/02/2023");
  platform::setClock(nullptr);
  Locale::setCurrent(Locale::esAR());
  struct Case { Variant v; const char* want; };
  // The amount is read in the current locale and spelled in Spanish capitals, with the cents as
  // nn/100. "UN" and "VEINTIÚN" are used before the units, and 100 alone is "CIEN". Cents round
  // half to even: ,985 gives 98. A negative amount is prefixed "MENOS".
  const Case cases[] = {
      {"0", "CERO CON 00/100"},
      {"1", "UN CON 00/100"},
      {"100", "CIEN CON 00/100"},
      {"1.234,5", "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100"},
      {"21", "VEINTIÚN CON 00/100"},
      {"1000000", "UN MILLÓN CON 00/100"},
      {"2.500.101,985", "DOS MILLONES QUINIENTOS MIL CIENTO UN CON 98/100"},  // half-even cents
      {"-15,25", "MENOS QUINCE CON 25/100"},
      {Variant(1001.0), "MIL UN CON 00/100"},
  };
  for (const auto& c : cases) EXPECT_EQ(u.ImporteEnLetras(c.v), c.want) << c.want;
}

TEST(Zeltnet, MostrarErrorAsksAbortRetryIgnore) {
  clsUtilidades u;
  platform::ScriptedUi s;
  platform::ScopedUi scope(s);
  // The scripted box answers Retry and checks the text, style and title that MostrarError shows.
  // The description appears trimmed.
  s.expectMsgBox(platform::mb::Retry, "Ha ocurrido el Siguiente Error (13) Type mismatch\r\nRutina: Generar",
                 18, "ClassHTML");
  int16_t answer = 0;
  // MostrarError both returns the answer and stores it through the pointer.
  EXPECT_EQ(u.MostrarError(vb::Error(13, " Type mismatch ", "ClassHTML"), {}, "Generar", &answer), 4);
  EXPECT_EQ(answer, 4);
  EXPECT_TRUE(s.ok()) << s.failures();
}

TEST(Zeltnet, SystemFieldsDialogAndApplication) {
  // Machine and user names are injected, then reset to "" so later tests see the defaults.
  platform::setMachineName("PC01");
  platform::setOsUserName("ana");
  clsSistema sys;
  EXPECT_EQ(sys.NombreEquipo(), "PC01");
  EXPECT_EQ(sys.UsuarioWindows(), "ana");
  EXPECT_EQ(sys.CarpetaTemporal(), platform::tempFolder());
  platform::setMachineName("");
  platform::setOsUserName("");

  // The recording launcher keeps the calls instead of opening anything. The surrounding quotes of
  // the file argument are removed, and a URL passes through unchanged.
  platform::RecordingLauncher rec;
  platform::setLauncher(&rec);
  sys.AbrirArchivoShell(0, "", "\"/tmp/a b.pdf\"", "", "", 6, {});
  sys.AbrirArchivoShell(0, "", "http://x/", "", "", 1, {});
  platform::setLauncher(nullptr);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].program, "/tmp/a b.pdf");
  EXPECT_EQ(rec.calls[1].program, "http://x/");

  clsCampos campos;
  EXPECT_TRUE(campos.EsTeclaConfirmar(13));
  EXPECT_FALSE(campos.EsTeclaConfirmar(9));
  const std::vector<std::string> fields = {"Cuenta", "FechaDesde", "fechahasta"};
  // IndiceCampo ignores case and returns the 0-based index, or -1 when no field matches.
  EXPECT_EQ(campos.IndiceCampo("fechadesde", fields), 1);
  EXPECT_EQ(campos.IndiceCampo("FECHAHASTA", fields), 2);
  EXPECT_EQ(campos.IndiceCampo("IMPDESDE", fields), -1);

  platform::ScriptedUi s;
  platform::ScopedUi scope(s);
  // Two scripted answers: a file chosen under the given title, then a cancel.
  s.expectOpenFile("/data/demo.sqlite", "Buscar Base de Datos").expectOpenFile(std::nullopt);
  clsDialogoArchivo dlg;
  dlg.TituloDialogo = "Buscar Base de Datos";
  dlg.FiltroDialogo = "Base de Datos SQLite (*.sqlite *.db)";
  EXPECT_TRUE(dlg.MostrarAbrir());
  EXPECT_EQ(dlg.ArchivoElegido, "/data/demo.sqlite");
  EXPECT_FALSE(dlg.FueCancelado);
  // A cancel sets FueCancelado and clears ArchivoElegido, so the previous choice does not survive
  // it.
  EXPECT_FALSE(dlg.MostrarAbrir());
  EXPECT_TRUE(dlg.FueCancelado);
  EXPECT_EQ(dlg.ArchivoElegido, "");
  // The dialog's filter text reaches the UI as the shown dialog's extra.
  EXPECT_EQ(s.shown.at(0).extra, "Base de Datos SQLite (*.sqlite *.db)");
  EXPECT_TRUE(s.ok()) << s.failures();

  clsAplicacion app;
  app.AsignarCarpeta("/opt/dsh60");
  // AsignarCarpeta appends the trailing slash.
  EXPECT_EQ(app.Carpeta(), "/opt/dsh60/");
}

TEST(Zeltnet, ProgressWindowIsIdempotentWithoutGui) {
  // Without a GUI, closing before anything is shown does nothing. A repeated identical update
  // leaves one state, and a second close is harmless.
  clsProgreso p;
  p.CerrarProgreso();
  p.MostrarProgreso("Conectando Base de Datos", 0);
  p.ActualizarProgreso(0, "Iniciando Aplicacion", "dsh60", "Espere por favor");
  p.ActualizarProgreso(0, "Iniciando Aplicacion", "dsh60", "Espere por favor");
  EXPECT_TRUE(p.visible());
  EXPECT_EQ(p.titulo(), "Conectando Base de Datos");
  EXPECT_EQ(p.textos(), (std::vector<std::string>{"Iniciando Aplicacion", "dsh60", "Espere por favor"}));
  p.CerrarProgreso();
  p.CerrarProgreso();
  EXPECT_FALSE(p.visible());
}
