// The demo company: a fixed set of accounts, vouchers and entries that
// reach every branch of the pages, then random movements (deterministic
// from the seed) to give the pages volume.

#include "demo.h"

namespace demodb {
namespace {

// Turns a count of whole units into Raw by scaling by kUnit and adding half a raw unit away from
// zero before the conversion truncates. Values such as 0.10 and 0.20, which are inexact as
// doubles, therefore land on the nearest raw unit instead of one below it, and negative amounts
// round symmetrically.
Raw M(double units) { return Raw(units * kUnit + (units < 0 ? -0.5 : 0.5)); }
Val S(const std::string& s) { return s; }
// Short helpers that keep the long value lists below readable: S wraps text as a Val, and mt gives
// a Raw amount in the money text form the rows store.
Val mt(Raw v) { return moneyText(v); }

// The three name tables are reused cyclically by leaves. Their sizes (10, 8 and 10) are passed by
// hand as nNames in writeChart, so adding or removing a name means changing that count too.
const char* kCustomerNames[] = {"Distribuidora del Sur", "Ferretería Los Andes", "Comercial Patagonia",
                                "Almacén Don José", "Supermercado La Estrella", "Transportes Río Negro",
                                "Construcciones Pampa", "Librería El Ateneo", "Talleres Mecánicos Sol",
                                "Agropecuaria La Unión"};
const char* kSupplierNames[] = {"Papelera Central", "Insumos Industriales", "Energía del Litoral",
                                "Logística Express", "Servicios Informáticos Delta", "Aceros Bonaerenses",
                                "Maderera San Luis", "Seguros La Previsora"};
const char* kExpenseNames[] = {"Fletes y acarreos", "Publicidad", "Mantenimiento", "Comunicaciones",
                               "Seguros", "Viajes", "Combustibles", "Limpieza", "Vigilancia", "Capacitación"};

// Codes of the generated leaf accounts, in creation order. writeSituations and
// writeDetailSituations take the first customers and suppliers from here, and writeMonth picks at
// random from all three lists.
struct Chart {
  std::vector<std::string> customers, suppliers, expenses;
};

// Leaf accounts under a level-4 code (6 digits): level-5 groups of up to
// 500 level-6 accounts each.
std::vector<std::string> leaves(Writer& w, const std::string& l4, int firstGroup, int count,
                                const std::string& groupName, const char* const* names, int nNames,
                                const std::string& tipoVista) {
  std::vector<std::string> out;
  // Starts one below firstGroup because the first pass (i == 0) opens a group and increments it
  // before any leaf is written.
  int group = firstGroup - 1;
  for (int i = 0; i < count; ++i) {
    // Every 500th leaf opens the next level-5 group account. With firstGroup 1, 1200 leaves give
    // groups 01, 02 and 03 holding 500, 500 and 200 leaves.
    if (i % 500 == 0) {
      ++group;
      // The group account is written with TITULO 1 and its leaves with 0. Only groups after the
      // first get their number appended, so the names read "Clientes", "Clientes 2", "Clientes 3".
      w.account(l4 + pad(group, 2), groupName + (group > firstGroup ? " " + std::to_string(group) : ""), 1,
                tipoVista);
    }
    // The leaf code is the level-4 code, then the group number (pad width 2), then the 1-based
    // position in the group (pad width 3). The position restarts at 1 in every group.
    std::string code = l4 + pad(group, 2) + pad(i % 500 + 1, 3);
    std::string name = std::string(names[i % nNames]);
    // Names cycle through the table and gain a round number once it wraps. With 10 names, leaf 12
    // is names[2] + " 2" and leaf 25 is names[5] + " 3"; the first round keeps plain names.
    if (i >= nNames) name += " " + std::to_string(i / nNames + 1);
    w.account(code, name, 0, tipoVista);
    out.push_back(code);
  }
  return out;
}

// Writes the fixed account tree, then the generated leaf accounts under the customer, supplier and
// sales-expense headings, and returns the leaf codes. T writes an account with TITULO 1 and L one
// with 0. The fixed part includes accounts written through the longer overloads, one with Null
// TITULO, one whose parents are absent and descriptions containing markup characters. The leaf
// counts grow with scale.
Chart writeChart(Writer& w, int scale) {
  auto T = [&](const char* c, const char* d) { w.account(c, d, 1); };
  auto L = [&](const char* c, const char* d) { w.account(c, d, 0); };
  T("1", "ACTIVO");
  T("11", "Activo corriente");
  T("1101", "Caja y bancos");
  T("110101", "Caja");
  T("11010101", "Caja moneda nacional");
  // Written through the longer overload with an empty tipoVista, false and the value "CAJA",
  // unlike its sibling leaf below.
  w.account("11010101001", "Caja central", 0, {}, false, S("CAJA"));
  L("11010101002", "Caja Sucursal Norte");
  L("11010102", "Fondo fijo");
  T("110102", "Bancos");
  T("11010201", "Bancos cuentas corrientes");
  L("11010201001", "Banco Nación cta. cte.");
  L("11010201002", "Banco Galicia cta. cte.");
  // The same overload with true where the cash account passes false; it is the only fixed account
  // written that way.
  w.account("11010202", "Banco Provincia (cerrada)", 0, {}, true);
  T("110103", "Valores a depositar");
  L("11010301", "Cheques en cartera");
  T("1102", "Créditos por ventas");
  w.account("110201", "Deudores por ventas", 1, "CL");
  T("1103", "Otros créditos");
  T("110301", "Créditos fiscales");
  L("11030101", "IVA crédito fiscal");
  L("11030102", "Retenciones sufridas");
  L("11030103", "Anticipos a rendir");
  T("1104", "Bienes de cambio");
  T("110401", "Mercaderías");
  L("11040101", "Mercaderías de reventa");
  T("12", "Activo no corriente");
  T("1201", "Bienes de uso");
  T("120101", "Rodados");
  L("12010101", "Rodados - valor de origen");
  w.account("120102", "Muebles y útiles", std::nullopt);  // Null TITULO
  T("13", "Inversiones");
  // Parents 1301 and 130101 are missing: the tree places it by length.
  L("13010101", "Plazos fijos");
  T("2", "PASIVO");
  T("21", "Pasivo corriente");
  T("2101", "Deudas comerciales");
  w.account("210101", "Proveedores", 1, "PR");
  T("2102", "Deudas fiscales");
  T("210201", "IVA");
  L("21020101", "IVA débito fiscal");
  L("21020102", "Percepciones a depositar");
  T("2103", "Deudas sociales");
  T("210301", "Remuneraciones");
  L("21030101", "Sueldos a pagar");
  T("3", "PATRIMONIO NETO");
  T("31", "Capital");
  T("3101", "Capital social");
  T("310101", "Capital suscripto");
  L("31010101", "Acciones ordinarias");
  T("4", "INGRESOS");
  T("41", "Ventas");
  T("4101", "Ventas de mercaderías");
  T("410101", "Ventas mercado interno");
  T("41010101", "Ventas gravadas");
  L("41010101001", "Ventas gravadas 21%");
  L("41010101002", "Ventas gravadas 10,5%");
  T("410102", "Ventas al exterior");
  L("41010201", "Exportaciones");
  T("5", "EGRESOS");
  T("51", "Costo de ventas");
  T("5101", "Costo de mercaderías vendidas");
  T("510101", "CMV");
  L("51010101", "Costo de mercaderías vendidas");
  T("52", "Gastos en personal");
  T("5201", "Sueldos y cargas sociales");
  T("520101", "Remuneraciones");
  L("52010101", "Sueldos y jornales");
  L("52010102", "Cargas sociales");
  T("53", "Gastos de administración");
  T("5301", "Gastos generales");
  T("530101", "Servicios");
  L("53010101", "Alquileres & expensas");
  L("53010102", "Luz, gas <y> agua");
  L("53010103", "Honorarios \"profesionales\"");
  L("53010104", "Papelería d'oficina");
  T("54", "Gastos de comercialización");
  T("5401", "Gastos de venta");
  // This heading has no fixed leaves; the generated expense leaves go under it.
  T("540101", "Gastos varios de venta");

  Chart c;
  // Customers and suppliers grow linearly with scale: scale 2 gives 120 and 80 leaves, each in one
  // group since both stay under 500.
  int customers = 60 * scale, suppliers = 40 * scale;
  // Sizes the expense list so the whole chart comes to about 300 accounts per scale step. It
  // subtracts the count w.accounts() reports (so anything written through w before writeChart
  // counts too), the customer and supplier leaves, one per full 500 of them and 4 more. std::max
  // keeps at least 20 expense leaves when the rest already fills the budget.
  int expenses = std::max(20, 300 * scale - int(w.accounts()) - customers - suppliers - (customers + suppliers) / 500 - 4);
  // Each call starts at group 1 under its own level-4 heading. It passes the tipoVista its heading
  // was written with ("CL" and "PR"), and an empty one for expenses.
  c.customers = leaves(w, "110201", 1, customers, "Clientes", kCustomerNames, 10, "CL");
  c.suppliers = leaves(w, "210101", 1, suppliers, "Proveedores locales", kSupplierNames, 8, "PR");
  c.expenses = leaves(w, "540101", 1, expenses, "Gastos de venta", kExpenseNames, 10, "");
  // Only the first 50 customers get an MA_CUENTASADIC contact row. From scale 1 up there are at
  // least 60 customers, so some always have none.
  for (size_t i = 0; i < c.customers.size() && i < 50; ++i)
    w.row("MA_CUENTASADIC", {"CODIGO", "contacto"}, {c.customers[i], "Contacto " + std::to_string(i + 1)});
  return c;
}

struct Counters {
  // Next number per key; the key joins voucher type and branch text, so "FC"+"0001" and
  // "FC"+"0002" count separately.
  std::map<std::string, long> next;
  // Generated numbers start above the fixed vouchers' numbers.
  std::string take(const std::string& tc, const std::string& suc) {
    // A key seen for the first time starts at 100 and is incremented before use, so the first
    // number taken is pad(101, 8) and the next is 102. The fixed vouchers use numbers up to 99, so
    // generated numbers never repeat them.
    auto [it, fresh] = next.try_emplace(tc + suc, 100);
    return pad(++it->second, 8);
  }
};

// Units map to branches by the same text, except "EX", whose vouchers use branch "0009" as the
// fixed export invoice does.
std::string sucOf(const std::string& unit) { return unit == "EX" ? "0009" : unit; }
// Register type by voucher type: sales FC and NC give "VT", purchases FCC and NCC give "CP", cash
// documents CB, OPG and PG give "CJ". Anything else, such as AS, VJ or ND, falls to "DI".
std::string tipoRegOf(const std::string& tc) {
  if (tc == "FC" || tc == "NC") return "VT";
  if (tc == "FCC" || tc == "NCC") return "CP";
  if (tc == "CB" || tc == "OPG" || tc == "PG") return "CJ";
  return "DI";
}
// Column order for sales-view header rows. Every value list given with kHeadCols must follow it
// position by position (19 values), with Val() for the blanks.
const std::vector<std::string> kHeadCols{"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SUCURSAL", "NUMERO", "LETRA",
                                         "CUENTA", "NOMBRE", "DOMICILIO", "LOCALIDAD", "CODIGOPOSTAL",
                                         "TELEFONO", "FECHA", "COMENTARIOS", "UNEGOCIO", "IMPORTE",
                                         "IMPORTE_S_IVA", "IMPORTEIVA", "ALICIVA"};
// The same for the purchases view, which leads with CUENTA; the purchase rows below rely on it to
// tell apart two suppliers' vouchers that share an id (15 values).
const std::vector<std::string> kPurchCols{"CUENTA", "TC", "IDCOMPROBANTE", "NOMBRE", "DOMICILIO", "LOCALIDAD",
                                          "CODIGOPOSTAL", "TELEFONO", "FECHA", "COMENTARIOS", "UNEGOCIO",
                                          "IMPORTE", "IMPORTE_S_IVA", "IMPORTEIVA", "ALICIVA"};

EntryHead head(const std::string& tc, const std::string& suc, const std::string& num, const std::string& letra,
               std::optional<Ymd> f, const Val& unit, const Val& cab, int periodo = 0) {
  EntryHead h;
  // An explicit periodo wins; otherwise the date's year is used, and an undated head falls back to
  // 2024 and month 1. The opening entry passes 2024 explicitly, so its period stays fixed even
  // without a date.
  h.periodo = periodo ? periodo : (f ? f->y : 2024);
  h.mes = f ? f->m : 1;
  h.tipoReg = tipoRegOf(tc);
  h.fecha = f;
  h.tc = tc;
  h.sucursal = suc;
  h.numero8 = num;
  h.letra = letra;
  h.unegocio = unit;
  h.cabCuenta = cab;
  return h;
}

EntryLine line(const std::string& cuenta, char dh, Raw imp, const std::string& detalle) {
  EntryLine l;
  l.cuenta = cuenta;
  l.dh = dh;
  l.importe = imp;
  l.detalle = detalle;
  return l;
}

// Takes tenths of a percent and rounds the result to a multiple of 100 raw units. For example,
// pct(12345, 210) is 12345*210/1000 = 2592; adding 50 gives 2642, and dividing then multiplying by
// 100 gives 2600. pct(1000000, 210) gives exactly 210000.
Raw pct(Raw v, int tenths) { return (v * tenths / 1000 + 50) / 100 * 100; }  // rounded to cents

// Scans as the suite stores them: share and drive paths in any letter case,
// mapped to <data folder>/escaneos by [Escaneos] of the sample INI. One
// name has a blank and "&", one is a JPEG, one file is missing.
void writeScanRows(Writer& w, const std::string& sup, const std::string& sup2) {
  // Each row is a supplier marker ('1' for the first supplier, anything else for the second)
  // followed by the stored path.
  const char* rows[][2] = {{"1", "\\\\SERVIDOR\\Escaneos\\FCC_000100000045A_1.PNG"},
                           {"1", "C:\\escaneos\\Marzo 2024\\fcc 0001-45 & anexo.jpg"},
                           {"1", "\\\\servidor\\escaneos\\fcc_000100000045A_falta.png"},
                           {"2", "\\\\Servidor\\ESCANEOS\\fcc_000100000045A_3.png"}};
  // All four rows name the same voucher id; the first three belong to sup and the fourth to sup2,
  // whose FCC carries the same number.
  for (auto& r : rows)
    w.row("CTROL_ESCANEO", {"CUENTA", "CPTE", "rutaArchivo"},
          {S(r[0][0] == '1' ? sup : sup2), S("FCC 000100000045A"), S(r[1])});
}

// The fixed vouchers: one of each situation the pages and windows branch on.
void writeSituations(Writer& w, const Chart& c) {
  // Needs at least two customers and two suppliers, which writeChart gives at scale 1 and above.
  const std::string cust = c.customers[0], cust2 = c.customers[1];
  const std::string sup = c.suppliers[0], sup2 = c.suppliers[1];

  // Undated opening entry of 2024.
  w.entry(head("AS", "0001", "00000001", "A", std::nullopt, S("0001"), {}, 2024),
          {line("11010101001", 'D', M(150000), "Asiento de apertura"),
           line("11010201001", 'D', M(350000), "Asiento de apertura"),
           line("31010101", 'H', M(500000), "Asiento de apertura")});
  // Moved only in 2023: the vehicle.
  w.entry(head("AS", "0001", "00000002", "A", Ymd{2023, 5, 10}, S("0001"), {}),
          {line("12010101", 'D', M(2800000), "Compra rodado utilitario"),
           line("11010201001", 'H', M(2800000), "Compra rodado utilitario")});
  // Zero balance: advance given and returned.
  w.entry(head("AS", "0001", "00000003", "A", Ymd{2024, 2, 5}, S("0001"), {}),
          {line("11030103", 'D', M(500), "Anticipo a rendir"), line("11010101001", 'H', M(500), "Anticipo a rendir")});
  // Together with entry 3, this moves 11030103 by +500 and then -500 in another month, so its
  // balance is zero while it still has movements.
  w.entry(head("AS", "0001", "00000004", "A", Ymd{2024, 3, 5}, S("0001"), {}),
          {line("11010101001", 'D', M(500), "Devolución anticipo"), line("11030103", 'H', M(500), "Devolución anticipo")});
  // Cents that drift in binary, with no unit.
  w.entry(head("AS", "0001", "00000005", "A", Ymd{2024, 4, 8}, Val(), {}),
          {line("53010102", 'D', M(0.10), "Ajuste de centavos"), line("53010102", 'D', M(0.20), "Ajuste de centavos"),
           line("11010101001", 'H', M(0.30), "Ajuste de centavos")});
  // Four decimals.
  w.entry(head("AS", "0001", "00000006", "A", Ymd{2024, 4, 9}, S("0002"), {}),
          {line("53010103", 'D', Raw(12345678), "Honorarios liquidados"),
           line("11010101002", 'H', Raw(12345678), "Honorarios liquidados")});
  // A summary entry (skipped by the VAT lookup).
  {
    // Both lines of the summary entry carry ESRESUMEN "1" in their extra columns.
    EntryLine a = line("11010101001", 'D', M(3000), "Resumen de caja");
    EntryLine b = line("41010101001", 'H', M(3000), "Resumen de caja");
    a.extra["ESRESUMEN"] = S("1");
    b.extra["ESRESUMEN"] = S("1");
    w.entry(head("AS", "0001", "00000007", "A", Ymd{2024, 6, 30}, S("0001"), {}), {a, b});
  }
  // Travel expenses (VJ).
  w.entry(head("VJ", "0001", "00000001", "X", Ymd{2024, 5, 20}, S("0001"), {}),
          {line("53010104", 'D', M(845.50), "Viático Córdoba"), line("11010101001", 'H', M(845.50), "Viático Córdoba")});
  // A voucher type missing from TA_COMPROBANTES.
  w.entry(head("ND", "0001", "00000001", "A", Ymd{2024, 5, 21}, S("0001"), S(cust)),
          {line(cust, 'D', M(120), "Nota de débito por intereses"),
           line("41010101001", 'H', M(120), "Nota de débito por intereses")});

  // The sales invoice FC 0001-00000045 A: every part of the voucher page.
  const std::string fcId = "000100000045A";
  {
    Ymd f{2024, 3, 15};
    // The amounts add up. The net is 1000 + 500 + 200 = 1700. VAT is 21% of 1500 = 315 plus 10.5%
    // of 200 = 21. The total is 1700 + 315 + 21 = 2036, which the receipt below settles in full.
    Raw a1 = M(1000), a2 = M(500), b1 = M(200), iva21 = M(315), iva105 = M(21), total = M(2036);
    EntryLine l1 = line(cust, 'D', total, "Factura de venta");
    // The customer line carries the VAT book fields for both rates; the net it stores is the sum
    // of the three sale lines.
    l1.extra = {{"LIVA_TIPO", S("Ventas")}, {"LIVA_ALICIVA", S("21")}, {"LIVA_ALICIVA2", S("10.5")},
                {"LIVA_IMPNETOGRAV", mt(a1 + a2 + b1)}, {"LIVA_IMPIVA", mt(iva21)}, {"LIVA_IMPIVA2", mt(iva105)},
                {"LIVA_TOTAL", mt(total)}};
    w.entry(head("FC", "0001", "00000045", "A", f, S("0001"), S(cust)),
            {l1, line("41010101001", 'H', a1, "Venta de mercaderías"),
             line("41010101001", 'H', a2, "Venta de mercaderías"),
             line("41010101002", 'H', b1, "Venta de mercaderías 10,5%"),
             line("21020101", 'H', iva21, "IVA débito fiscal 21%"),
             line("21020101", 'H', iva105, "IVA débito fiscal 10,5%")});
    // Second entry of the same voucher: the cost of what was sold.
    w.entry(head("FC", "0001", "00000045", "A", f, S("0001"), S(cust)),
            {line("51010101", 'D', M(980), "Costo de la venta"), line("11040101", 'H', M(980), "Costo de la venta")});
    // The full header of the voucher, one value per column in this list's order. It includes
    // discounts of 90, 0, 36 and 18, both VAT rates, and Null IMPORTEIVAREC and ALICIVAREC.
    w.row("V_MV_CPTE",
          {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SUCURSAL", "NUMERO", "LETRA", "CUENTA", "NOMBRE", "DOMICILIO",
           "LOCALIDAD", "CODIGOPOSTAL", "TELEFONO", "FECHA", "FECHAESTINICIO", "FECHAESTFIN", "COMENTARIOS",
           "MATRICULA", "MODELO", "SERIE", "UNEGOCIO", "IMPORTE", "IMPORTE_S_IVA", "IMPDESCUENTO1", "IMPDESCUENTO2",
           "IMPDESCUENTO3", "IMPDESCUENTO4", "IMPORTEIMPUESTOSINTERNOS", "IMPORTEIVA", "IMPORTEIVA2", "IMPIVA3",
           "IMPIVA4", "IMPORTEIVAREC", "PORCDESCUENTO1", "PORCDESCUENTO2", "PORCDESCUENTO3", "PORCDESCUENTO4",
           "ALICIVA", "ALICIVA2", "ALICIVA3", "ALICIVA4", "ALICIVAREC"},
          {S("FC"), S(fcId), S("1"), S("0001"), S("00000045"), S("A"), S(cust), S("Distribuidora del Sur S.A."),
           S("Av. Rivadavia 1234"), S("Buenos Aires"), S("C1033"), S("011-4321-5678"), f.iso(),
           Ymd{2024, 3, 1}.iso(), Ymd{2024, 3, 14}.iso(), S("Entrega en depósito & control <urgente>"),
           S("AB123CD"), S("Furgón 1.6 'Cargo'"), S("9BWZZZ377VT004251"), S("0001"), mt(total), mt(a1 + a2 + b1),
           mt(M(90)), mt(M(0)), mt(M(36)), mt(M(18)), mt(M(0)), mt(iva21), mt(iva105), mt(0), mt(0), Val(),
           S("5"), S("0"), S("2"), S("1"), S("21"), S("10.5"), S("0"), S("0"), Val()});
    const std::vector<std::string> ic{"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "DESCRIPCION",
                                      "IDUNIDAD", "CANTIDAD", "IMPORTE", "TOTAL", "IMPORTEDTO"};
    // Item rows whose totals match the sale lines: 10 × 100 = 1000 with a 50 discount, 250 × 2 =
    // 500, and 4 × 50 = 200. The first article id keeps a trailing blank.
    w.row("V_MV_CPTEINSUMOS", ic, {S("FC"), S(fcId), S("1"), S("ART0001 "), S("Tornillos 6 x 40"), S("CAJA"),
                                   S("10"), mt(M(100)), mt(a1), mt(M(50))});
    w.row("V_MV_CPTEINSUMOS", ic, {S("FC"), S(fcId), S("1"), S("ART0002"), S("Arandelas <planas>"), S("UN"),
                                   S("250"), mt(M(2)), mt(a2), mt(0)});
    w.row("V_MV_CPTEINSUMOS", ic, {S("FC"), S(fcId), S("1"), S("ART0003"), S("Manual técnico"), S("UN"),
                                   S("4"), mt(M(50)), mt(b1), mt(0)});
    w.row("V_MV_CPTETAREAS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "DESCRIPCION", "HORAS",
                              "VALORHORA", "TOTAL"},
          {S("FC"), S(fcId), S("1"), S("INST"), S("Instalación"), S("90"), mt(M(0)), mt(M(0))});
    w.row("V_MV_CPTE_OBSERV", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO_OBS", "OBSERVACION", "IMPORTE"},
          {S("FC"), S(fcId), S("1"), S("GRAL "), S("Entregar por la mañana"), mt(0)});
    const std::vector<std::string> hc{"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "NUMEROASIENTO", "TIPO_ACCION",
                                      "FECHAHORA", "USUARIO", "PC", "SYSTEMUSER", "Proceso", "ProcesoLote", "Cuenta"};
    // Four history rows at 10:07, 10:14, 10:21 and 10:28, since minute is raised by 7 before each
    // pad. The codes include a lower-case "a" next to "A".
    int minute = 0;
    for (const char* a : {"A", "M", "ER", "a"})
      w.row("V_MV_CPTEACCIONES", hc,
            {S("FC"), S(fcId), S("1"), Val(), S(a), "2024-03-15 10:" + pad(minute += 7, 2) + ":00", S("ADMIN"),
             S("PC-VENTAS"), S("Facturación"), S("VTA001"), S(""), S("")});
  }
  // The receipt CB 0001-00000012 X that settles it: cheques, cash, retentions.
  {
    Ymd f{2024, 4, 2};
    const std::string cbId = "000100000012X";
    // Cheques carry bank, bank document number and due date in extra columns. The two cheques
    // (1000 + 636), 300 in cash and 100 in retentions add up to the 2036 credited to the customer.
    EntryLine ch1 = line("11010301", 'D', M(1000), "Cheque recibido");
    ch1.extra = {{"IDBANCO", S("011")}, {"NROCOMPROBANTEBANCARIO", S("00012345")},
                 {"VENCIMIENTO", S(Ymd{2024, 4, 30}.iso())}};
    EntryLine ch2 = line("11010301", 'D', M(636), "Cheque recibido");
    ch2.extra = {{"IDBANCO", S("007")}, {"NROCOMPROBANTEBANCARIO", S("00098765")},
                 {"VENCIMIENTO", S(Ymd{2024, 5, 15}.iso())}};
    EntryLine cash = line("11010101001", 'D', M(300), "Efectivo");
    EntryLine ret = line("11030102", 'D', M(100), "Retenciones sufridas");
    EntryLine cl = line(cust, 'H', M(2036), "Cobranza FC 0001-00000045");
    // The origin id carries three trailing blanks, so it equals fcId only once those blanks are
    // dropped.
    cl.extra = {{"TC_ORIGEN", S("FC")}, {"CPTE_ORIGEN", S(fcId + "   ")}};
    w.entry(head("CB", "0001", "00000012", "X", f, S("0001"), S(cust)), {cl, ch1, ch2, cash, ret});
    // The header's retentions, 60 + 40, match the 100 on the retentions line.
    w.row("V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SUCURSAL", "NUMERO", "LETRA", "CUENTA", "NOMBRE",
                        "FECHA", "COMENTARIOS", "UNEGOCIO", "IMPORTE", "RETGAN_Importe", "RETIBR_Importe",
                        "RETIVA_Importe"},
          {S("CB"), S(cbId), S("0"), S("0001"), S("00000012"), S("X"), S(cust), S("Distribuidora del Sur S.A."),
           f.iso(), S("Cobranza factura 0001-00000045"), S("0001"), mt(M(2036)), mt(M(60)), mt(M(40)), mt(0)});
    // The application row ties receipt CB 0001-00000012 X to invoice FC 0001-00000045 A for the
    // whole 2036.
    w.row("MV_APLICACION", {"TC", "SUCURSAL", "NUMERO", "LETRA", "IDCOMPROBANTE", "TCO_ORIGEN", "SUCURSAL_ORIGEN",
                            "NUMERO_ORIGEN", "LETRA_ORIGEN", "IDCOMPROBANTE_ORIGEN", "IMPORTE", "CUENTA"},
          {S("CB"), S("0001"), S("00000012"), S("X"), S(cbId), S("FC"), S("0001"), S("00000045"), S("A"), S(fcId),
           mt(M(2036)), S("")});
  }
  // A sales invoice above a million, a credit note, an export sale, an
  // invoice with entry lines but no header, and a VAT line with Null amounts.
  {
    Ymd f{2024, 7, 22};
    // 21% of 1,250,000 is 262,500, so the customer line carries 1,512,500.
    Raw net = M(1250000), iva = M(262500);
    EntryLine l1 = line(cust2, 'D', net + iva, "Factura de venta");
    l1.extra = {{"LIVA_TIPO", S("Ventas")}, {"LIVA_ALICIVA", S("21")}, {"LIVA_IMPNETOGRAV", mt(net)},
                {"LIVA_IMPIVA", mt(iva)}, {"LIVA_TOTAL", mt(net + iva)}};
    w.entry(head("FC", "0002", "00000046", "A", f, S("0002"), S(cust2)),
            {l1, line("41010101001", 'H', net, "Venta de maquinaria"), line("21020101", 'H', iva, "IVA débito fiscal")});
    w.row("V_MV_CPTE", kHeadCols,
          {S("FC"), S("000200000046A"), S("0"), S("0002"), S("00000046"), S("A"), S(cust2), S("Ferretería Los Andes"),
           S("Ruta 40 km 3"), S("Mendoza"), S("5500"), Val(), f.iso(), Val(), S("0002"), mt(net + iva), mt(net),
           mt(iva), S("21")});
    // The credit note's customer line has Null VAT book amounts, while its entry still balances:
    // 100 + 21 debited against 121.
    EntryLine n1 = line(cust2, 'H', M(121), "Nota de crédito");
    n1.extra = {{"LIVA_TIPO", S("Ventas")}, {"LIVA_IMPNETOGRAV", Val()}, {"LIVA_IMPIVA", Val()}, {"LIVA_TOTAL", Val()}};
    w.entry(head("NC", "0002", "00000003", "A", Ymd{2024, 7, 30}, S("0002"), S(cust2)),
            {n1, line("41010101001", 'D', M(100), "Devolución"), line("21020101", 'D', M(21), "IVA débito fiscal")});
    w.row("V_MV_CPTE", kHeadCols,
          {S("NC"), S("000200000003A"), S("0"), S("0002"), S("00000003"), S("A"), S(cust2), S("Ferretería Los Andes"),
           Val(), Val(), Val(), Val(), Ymd{2024, 7, 30}.iso(), Val(), S("0002"), mt(M(121)), mt(M(100)), mt(M(21)),
           S("21")});
    // An export sale on unit "EX" and branch "0009", the same pairing sucOf gives generated
    // vouchers.
    w.entry(head("FC", "0009", "00000001", "E", Ymd{2024, 8, 12}, S("EX"), S(cust)),
            {line(cust, 'D', M(45000), "Exportación"), line("41010201", 'H', M(45000), "Exportación")});
    // No V_MV_CPTE row for this one.
    w.entry(head("FC", "0001", "00000099", "B", Ymd{2024, 9, 3}, S("0001"), S(cust)),
            {line(cust, 'D', M(605), "Factura sin cabecera"), line("41010101001", 'H', M(500), "Factura sin cabecera"),
             line("21020101", 'H', M(105), "IVA débito fiscal")});
  }
  // Purchases: FCC 0001-00000045 A of two suppliers (same number), split 60/40.
  std::vector<int> fccEntries;
  // Both suppliers get FCC 0001-00000045 A, so the id "000100000045A" is shared and only CUENTA
  // tells them apart. The second is dated a day later and booked to unit 0002.
  for (int k = 0; k < 2; ++k) {
    const std::string s = k ? sup2 : sup;
    Ymd f{2024, 3, 20 + k};
    // The first supplier's invoice is net 1500, VAT 315, total 1815; the second's is net 800, VAT
    // 168, total 968.
    Raw net = M(k ? 800 : 1500), iva = pct(net, 210), total = net + iva;
    const std::string unit = k ? "0002" : "0001";
    EntryLine l1 = line(s, 'H', total, "Compra de insumos de oficina");
    l1.extra = {{"LIVA_TIPO", S("Compras")}, {"LIVA_ALICIVA", S("21")}, {"LIVA_IMPNETOGRAV", mt(net)},
                {"LIVA_IMPIVA", mt(iva)}, {"LIVA_TOTAL", mt(total)}};
    EntryLine l2 = line("53010101", 'D', net, "Compra de insumos de oficina");
    // The expense line is split 60/40 between ADM and a second centre: PROD for the first supplier
    // and VEN for the second.
    l2.splits = Writer::split(net, {{"ADM", 60}, {k ? "VEN" : "PROD", 40}});
    // The number w.entry returns is kept in fccEntries and written as NUMEROASIENTO in the history
    // row below.
    int n = w.entry(head("FCC", "0001", "00000045", "A", f, S(unit), S(s)),
                    {l1, l2, line("11030101", 'D', iva, "IVA crédito fiscal")});
    fccEntries.push_back(n);
    w.row("C_MV_CPTE", kPurchCols,
          {S(s), S("FCC"), S("000100000045A"), S(k ? "Insumos Industriales" : "Papelera Central"),
           S("Calle 50 nro. 123"), S("La Plata"), S("1900"), S("0221-456-7890"), f.iso(),
           S("Compra de insumos de oficina"), S(unit), mt(total), mt(net), mt(iva), S("21")});
    // Items price one unit at net / 100, and 100 of them make up the net.
    w.row("C_MV_CPTEINSUMOS", {"CUENTA", "TC", "IDCOMPROBANTE", "IDARTICULO", "DESCRIPCION", "IDUNIDAD",
                               "CANTIDAD", "IMPORTE", "TOTAL"},
          {S(s), S("FCC"), S("000100000045A"), S("ART0010"), S("Resmas A4"), S("UN"), S("100"), mt(net / 100),
           mt(net)});
    w.row("C_MV_CPTETAREAS", {"CUENTA", "TC", "IDCOMPROBANTE", "IDTAREA", "DESCRIPCION", "HORAS", "VALORHORA",
                              "TOTAL"},
          {S(s), S("FCC"), S("000100000045A"), S("ENTR"), S("Entrega"), S("30"), mt(0), mt(0)});
    w.row("C_MV_CPTE_OBSERV", {"CUENTA", "TC", "IDCOMPROBANTE", "TIPO_OBS", "OBSERVACION", "IMPORTE"},
          {S(s), S("FCC"), S("000100000045A"), S("REC"), S("Recibido conforme"), mt(0)});
    w.row("V_MV_CPTEACCIONES", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "NUMEROASIENTO", "TIPO_ACCION", "FECHAHORA",
                                "USUARIO", "PC", "SYSTEMUSER", "Proceso", "ProcesoLote", "Cuenta"},
          {S("FCC"), S("000100000045A"), S("0"), S(std::to_string(n)), S("A"), f.iso().substr(0, 11) + "09:30:00",
           S("CONTADOR"), S("PC-COMPRAS"), S("Carga de compras"), S("CMP001"), S(""), S(s)});
  }
  // The scan rows refer to the FCC 45 vouchers just written, under the same two suppliers.
  writeScanRows(w, sup, sup2);
  // Another FCC of the first supplier, then the payment OPG settling both.
  {
    Ymd f{2024, 4, 3};
    Raw net = M(400), iva = M(84);
    EntryLine l1 = line(sup, 'H', net + iva, "Compra de papelería");
    l1.extra = {{"LIVA_TIPO", S("Compras")}, {"LIVA_IMPNETOGRAV", mt(net)}, {"LIVA_IMPIVA", mt(iva)},
                {"LIVA_TOTAL", mt(net + iva)}};
    w.entry(head("FCC", "0001", "00000046", "A", f, S("0001"), S(sup)),
            {l1, line("53010104", 'D', net, "Compra de papelería"), line("11030101", 'D', iva, "IVA crédito fiscal")});
    w.row("C_MV_CPTE", kPurchCols,
          {S(sup), S("FCC"), S("000100000046A"), S("Papelera Central"), Val(), Val(), Val(), Val(), f.iso(),
           S("Compra de papelería"), S("0001"), mt(net + iva), mt(net), mt(iva), S("21")});
    // The payment covers the first supplier's FCC 45 (1815, the k = 0 total above) and this FCC 46
    // (400 + 84 = 484), 2299 in all. The two application rows below split it the same way.
    Raw paid = M(1815) + net + iva;
    EntryLine d = line(sup, 'D', paid, "Pago a proveedor");
    EntryLine b = line("11010201001", 'H', paid, "Pago a proveedor");
    b.extra = {{"IDBANCO", S("011")}, {"NROCOMPROBANTEBANCARIO", S("70001234")}, {"VENCIMIENTO", S(Ymd{2024, 5, 2}.iso())}};
    w.entry(head("OPG", "0001", "00000007", "X", Ymd{2024, 4, 10}, S("0001"), S(sup)), {d, b});
    w.row("C_MV_CPTE", kPurchCols,
          {S(sup), S("OPG"), S("000100000007X"), S("Papelera Central"), Val(), Val(), Val(), Val(),
           Ymd{2024, 4, 10}.iso(), S("Pago facturas marzo y abril"), S("0001"), mt(paid), Val(), Val(), Val()});
    const std::vector<std::string> ac{"TC", "SUCURSAL", "NUMERO", "LETRA", "IDCOMPROBANTE", "TCO_ORIGEN",
                                      "SUCURSAL_ORIGEN", "NUMERO_ORIGEN", "LETRA_ORIGEN", "IDCOMPROBANTE_ORIGEN",
                                      "IMPORTE", "CUENTA"};
    // Each application row names the origin voucher by branch, number, letter and id, plus the
    // supplier, since the id alone is shared.
    w.row("MV_APLICACION", ac, {S("OPG"), S("0001"), S("00000007"), S("X"), S("000100000007X"), S("FCC"), S("0001"),
                                S("00000045"), S("A"), S("000100000045A"), mt(M(1815)), S(sup)});
    w.row("MV_APLICACION", ac, {S("OPG"), S("0001"), S("00000007"), S("X"), S("000100000007X"), S("FCC"), S("0001"),
                                S("00000046"), S("A"), S("000100000046A"), mt(net + iva), S(sup)});
    // A purchase credit note and a plain payment PG.
    w.entry(head("NCC", "0001", "00000002", "A", Ymd{2024, 4, 20}, S("0001"), S(sup2)),
            {line(sup2, 'D', M(121), "Bonificación"), line("53010101", 'H', M(100), "Bonificación"),
             line("11030101", 'H', M(21), "IVA crédito fiscal")});
    // A payment to the second supplier with no application rows; writeDetailSituations writes its
    // headers into both views.
    w.entry(head("PG", "0001", "00000003", "X", Ymd{2024, 4, 25}, S("0001"), S(sup2)),
            {line(sup2, 'D', M(300), "Pago a cuenta"), line("11010101001", 'H', M(300), "Pago a cuenta")});
  }
  // A split on a centre missing from TA_CCOSTO.
  {
    EntryLine l = line("53010101", 'D', M(250), "Reparación en obra");
    // OBRA takes the whole 250 as its only share.
    l.splits = Writer::split(M(250), {{"OBRA", 100}});
    w.entry(head("AS", "0001", "00000008", "A", Ymd{2024, 6, 12}, S("0001"), {}),
            {l, line("11010101001", 'H', M(250), "Reparación en obra")});
  }
}

// What the document windows need beyond the fixed vouchers above: payment
// headers in the sales view, history codes "B" and "A " (with a blank), and
// a receipt that settles two invoices.
void writeDetailSituations(Writer& w, const Chart& c) {
  const std::string cust = c.customers[0], sup = c.suppliers[0], sup2 = c.suppliers[1];
  // OPG and PG as the main window opens them (sales view).
  w.row("V_MV_CPTE", kHeadCols,
        {S("OPG"), S("000100000007X"), S("0"), S("0001"), S("00000007"), S("X"), S(sup), S("Papelera Central"),
         Val(), Val(), Val(), Val(), Ymd{2024, 4, 10}.iso(), S("Pago facturas marzo y abril"), S("0001"),
         mt(M(1815) + M(484)), Val(), Val(), Val()});
  // The PG header goes into both views, each with its own column list and column order.
  for (const char* view : {"V_MV_CPTE", "C_MV_CPTE"}) {
    if (std::string(view) == "V_MV_CPTE")
      w.row(view, kHeadCols,
            {S("PG"), S("000100000003X"), S("0"), S("0001"), S("00000003"), S("X"), S(sup2),
             S("Insumos Industriales"), Val(), Val(), Val(), Val(), Ymd{2024, 4, 25}.iso(), S("Pago a cuenta"),
             S("0001"), mt(M(300)), Val(), Val(), Val()});
    else
      w.row(view, kPurchCols,
            {S(sup2), S("PG"), S("000100000003X"), S("Insumos Industriales"), Val(), Val(), Val(), Val(),
             Ymd{2024, 4, 25}.iso(), S("Pago a cuenta"), S("0001"), mt(M(300)), Val(), Val(), Val()});
  }
  // Two small invoices of the first customer and the receipt that settles both.
  const std::vector<std::string> hc{"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "NUMEROASIENTO", "TIPO_ACCION",
                                    "FECHAHORA", "USUARIO", "PC", "SYSTEMUSER", "Proceso", "ProcesoLote", "Cuenta"};
  const std::vector<std::string> ac{"TC", "SUCURSAL", "NUMERO", "LETRA", "IDCOMPROBANTE", "TCO_ORIGEN",
                                    "SUCURSAL_ORIGEN", "NUMERO_ORIGEN", "LETRA_ORIGEN", "IDCOMPROBANTE_ORIGEN",
                                    "IMPORTE", "CUENTA"};
  Raw total = 0;
  // Two invoices: 47 with net 500 and VAT 105 (605), and 48 with net 1000 and VAT 210 (1210).
  // total ends at 1815, which receipt CB 13 settles.
  for (int k = 0; k < 2; ++k) {
    // The id joins branch, number and letter, for example "0001" + "00000047" + "A".
    const std::string num = k ? "00000048" : "00000047", id = "0001" + num + "A";
    Ymd f{2024, 5, 6 + k};
    Raw net = M(k ? 1000 : 500), iva = pct(net, 210);
    total += net + iva;
    EntryLine l1 = line(cust, 'D', net + iva, "Factura de venta");
    l1.extra = {{"LIVA_TIPO", S("Ventas")}, {"LIVA_ALICIVA", S("21")}, {"LIVA_IMPNETOGRAV", mt(net)},
                {"LIVA_IMPIVA", mt(iva)}, {"LIVA_TOTAL", mt(net + iva)}};
    w.entry(head("FC", "0001", num, "A", f, S("0001"), S(cust)),
            {l1, line("41010101001", 'H', net, "Venta de mercaderías"), line("21020101", 'H', iva, "IVA débito fiscal")});
    w.row("V_MV_CPTE", kHeadCols,
          {S("FC"), S(id), S("1"), S("0001"), S(num), S("A"), S(cust), S("Distribuidora del Sur S.A."), Val(), Val(),
           Val(), Val(), f.iso(), Val(), S("0001"), mt(net + iva), mt(net), mt(iva), S("21")});
    // Both invoices get a history row with code "A " (trailing blank); only invoice 48 also gets a
    // "B" row later the same day.
    w.row("V_MV_CPTEACCIONES", hc,
          {S("FC"), S(id), S("1"), Val(), S("A "), f.iso().substr(0, 11) + "09:00:00", S("ADMIN"), S("PC-VENTAS"),
           S("Alta desde lote"), S("VTA001"), S(""), S("")});
    if (k)
      w.row("V_MV_CPTEACCIONES", hc,
            {S("FC"), S(id), S("1"), Val(), S("B"), f.iso().substr(0, 11) + "18:30:00", S("SUPERVISOR"),
             S("PC-VENTAS"), S("Baja por error de carga"), S("VTA001"), S(""), S("")});
    // The application rows point at receipt 00000013, whose entry and header are written after the
    // loop, once total is known.
    w.row("MV_APLICACION", ac,
          {S("CB"), S("0001"), S("00000013"), S("X"), S("000100000013X"), S("FC"), S("0001"), S(num), S("A"), S(id),
           mt(net + iva), S("")});
  }
  Ymd f{2024, 5, 20};
  // Of the 1815, a cheque covers 1315 and cash the other 500.
  EntryLine ch = line("11010301", 'D', total - M(500), "Cheque recibido");
  ch.extra = {{"IDBANCO", S("011")}, {"NROCOMPROBANTEBANCARIO", S("00055501")},
              {"VENCIMIENTO", S(Ymd{2024, 6, 20}.iso())}};
  EntryLine cl = line(cust, 'H', total, "Cobranza FC 0001-00000047 y 48");
  w.entry(head("CB", "0001", "00000013", "X", f, S("0001"), S(cust)),
          {cl, ch, line("11010101001", 'D', M(500), "Efectivo")});
  w.row("V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SUCURSAL", "NUMERO", "LETRA", "CUENTA", "NOMBRE",
                      "FECHA", "COMENTARIOS", "UNEGOCIO", "IMPORTE", "RETGAN_Importe", "RETIBR_Importe",
                      "RETIVA_Importe"},
        {S("CB"), S("000100000013X"), S("0"), S("0001"), S("00000013"), S("X"), S(cust), S("Distribuidora del Sur S.A."),
         f.iso(), S("Cobranza facturas 47 y 48"), S("0001"), mt(total), mt(0), mt(0), mt(0)});
}

// Random movements of a month: sales, purchases, receipts, payments, payroll.
void writeMonth(Writer& w, Rng& rng, const Chart& c, int scale, int year, int month, Counters& num) {
  // 2023 books across three units and 2024 across two, so unit 0003 appears only in the earlier
  // year.
  const std::vector<std::string> units = year == 2023 ? std::vector<std::string>{"0001", "0002", "0003"}
                                                      : std::vector<std::string>{"0001", "0002"};
  // Days stay within 1 to 28, so every month, February included, has the date.
  auto day = [&] { return Ymd{year, month, int(rng.range(1, 28))}; };
  // Draws an index with bounds 0 and size − 1 from the shared generator. Each call advances rng,
  // so the order of calls fixes the data for a given seed.
  auto pick = [&](const std::vector<std::string>& v) -> const std::string& { return v[size_t(rng.range(0, int64_t(v.size()) - 1))]; };
  for (int i = 0; i < 50 * scale; ++i) {
    const std::string& cu = pick(c.customers);
    const std::string& unit = pick(units);
    std::string suc = sucOf(unit), n = num.take("FC", suc);
    Ymd f = day();
    // One chance draw chooses the reduced rate, which changes the VAT percentage, the sales
    // account and the ALICIVA text together.
    bool reduced = rng.chance(25);
    // Nets are whole multiples of 100 raw units; pct then takes 10.5% or 21% of them.
    Raw net = rng.range(100, 500000) * 100, iva = pct(net, reduced ? 105 : 210), total = net + iva;
    EntryLine l1 = line(cu, 'D', total, "Factura de venta");
    l1.extra = {{"LIVA_TIPO", S("Ventas")}, {"LIVA_ALICIVA", S(reduced ? "10.5" : "21")},
                {"LIVA_IMPNETOGRAV", mt(net)}, {"LIVA_IMPIVA", mt(iva)}, {"LIVA_TOTAL", mt(total)}};
    w.entry(head("FC", suc, n, "A", f, unit, cu),
            {l1, line(reduced ? "41010101002" : "41010101001", 'H', net, "Venta de mercaderías"),
             line("21020101", 'H', iva, "IVA débito fiscal")});
    // The cost is 60% of net, truncated to a multiple of 100. For example, net 12345600 gives
    // 74073600 / 10 = 7407360, which becomes 7407300.
    Raw cost = net * 6 / 10 / 100 * 100;
    // A second entry under the same voucher number, as with the fixed FC 45.
    w.entry(head("FC", suc, n, "A", f, unit, cu),
            {line("51010101", 'D', cost, "Costo de la venta"), line("11040101", 'H', cost, "Costo de la venta")});
    std::string id = suc + n + "A";
    // The display name takes the code from its ninth character on. For an 11-character leaf code
    // built by leaves, that is the three-digit position, so customers in different groups can
    // share a name.
    w.row("V_MV_CPTE", kHeadCols,
          {S("FC"), id, S("0"), suc, n, S("A"), cu, S("Cliente " + cu.substr(8)), Val(), Val(), Val(), Val(), f.iso(),
           Val(), unit, mt(total), mt(net), mt(iva), S(reduced ? "10.5" : "21")});
    w.row("V_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "DESCRIPCION", "IDUNIDAD",
                               "CANTIDAD", "IMPORTE", "TOTAL", "IMPORTEDTO"},
          {S("FC"), id, S("0"), "ART" + pad(rng.range(1, 20), 4), S("Mercadería"), S("UN"), S("1"), mt(net), mt(net),
           mt(0)});
  }
  for (int i = 0; i < 25 * scale; ++i) {
    const std::string& su = pick(c.suppliers);
    const std::string& unit = pick(units);
    // Purchase numbers are counted per supplier (key "FCC" plus the supplier code) under branch
    // 0001, so two suppliers can hold the same number, as with the fixed FCC 45. The unit still
    // varies.
    std::string suc = sucOf(unit), n = num.take("FCC" + su, "0001");
    Ymd f = day();
    Raw net = rng.range(50, 200000) * 100, iva = pct(net, 210), total = net + iva;
    EntryLine l1 = line(su, 'H', total, "Factura de compra");
    l1.extra = {{"LIVA_TIPO", S("Compras")}, {"LIVA_ALICIVA", S("21")}, {"LIVA_IMPNETOGRAV", mt(net)},
                {"LIVA_IMPIVA", mt(iva)}, {"LIVA_TOTAL", mt(total)}};
    EntryLine l2 = line(pick(c.expenses), 'D', net, "Factura de compra");
    // About half the expense lines are split 60/40 between ADM and either VEN or LOG. The second
    // chance call runs only when the first passes, so the number of draws per voucher varies.
    if (rng.chance(50)) l2.splits = Writer::split(net, {{"ADM", 60}, {rng.chance(50) ? "VEN" : "LOG", 40}});
    w.entry(head("FCC", "0001", n, "A", f, unit, su), {l1, l2, line("11030101", 'D', iva, "IVA crédito fiscal")});
    w.row("C_MV_CPTE", kPurchCols,
          {su, S("FCC"), "0001" + n + "A", S("Proveedor " + su.substr(8)), Val(), Val(), Val(), Val(), f.iso(),
           S("Factura de compra"), unit, mt(total), mt(net), mt(iva), S("21")});
  }
  for (int i = 0; i < 20 * scale; ++i) {
    const std::string& cu = pick(c.customers);
    const std::string& unit = pick(units);
    std::string suc = sucOf(unit), n = num.take("CB", suc);
    Ymd f = day();
    Raw amount = rng.range(100, 300000) * 100;
    EntryLine ch = line("11010301", 'D', amount, "Cheque recibido");
    static const char* banks[] = {"011", "007", "072", "285"};
    // The cheque number is a random value up to 99999999 passed through pad with width 8, and its
    // due date is thirty days after the receipt.
    ch.extra = {{"IDBANCO", S(banks[rng.range(0, 3)])}, {"NROCOMPROBANTEBANCARIO", S(pad(rng.range(1, 99999999), 8))},
                {"VENCIMIENTO", S(f.plusDays(30).iso())}};
    w.entry(head("CB", suc, n, "X", f, unit, cu), {line(cu, 'H', amount, "Cobranza"), ch});
    w.row("V_MV_CPTE", kHeadCols,
          {S("CB"), suc + n + "X", S("0"), suc, n, S("X"), cu, S("Cliente " + cu.substr(8)), Val(), Val(), Val(),
           Val(), f.iso(), S("Cobranza"), unit, mt(amount), Val(), Val(), Val()});
  }
  for (int i = 0; i < 12 * scale; ++i) {
    const std::string& su = pick(c.suppliers);
    const std::string& unit = pick(units);
    // Payments share one run under branch 0001, whatever unit they are booked to.
    std::string n = num.take("OPG", "0001");
    Ymd f = day();
    Raw amount = rng.range(100, 200000) * 100;
    w.entry(head("OPG", "0001", n, "X", f, unit, su),
            {line(su, 'D', amount, "Pago a proveedor"), line("11010201002", 'H', amount, "Pago a proveedor")});
    w.row("C_MV_CPTE", kPurchCols,
          {su, S("OPG"), "0001" + n + "X", S("Proveedor " + su.substr(8)), Val(), Val(), Val(), Val(), f.iso(),
           S("Pago a proveedor"), unit, mt(amount), Val(), Val(), Val()});
    // The main window opens payments from the sales view, the pop-up from the purchases one.
    w.row("V_MV_CPTE", kHeadCols,
          {S("OPG"), "0001" + n + "X", S("0"), S("0001"), n, S("X"), su, S("Proveedor " + su.substr(8)), Val(), Val(),
           Val(), Val(), f.iso(), S("Pago a proveedor"), unit, mt(amount), Val(), Val(), Val()});
  }
  // One payroll entry per unit and per scale step, dated the 28th. Social charges are 23% of wages
  // (wages of 300000000 give 69000000), and wages payable is credited with their sum.
  for (const auto& unit : units) {
    for (int k = 0; k < scale; ++k) {
      Raw sueldos = rng.range(2000000, 6000000) * 100, cargas = pct(sueldos, 230);
      EntryLine a = line("52010101", 'D', sueldos, "Liquidación de sueldos");
      // Wages are split 60/40 between ADM and PROD; numbers come from the "AS" run of the unit's
      // branch.
      a.splits = Writer::split(sueldos, {{"ADM", 60}, {"PROD", 40}});
      w.entry(head("AS", sucOf(unit), num.take("AS", sucOf(unit)), "A", Ymd{year, month, 28}, unit, {}),
              {a, line("52010102", 'D', cargas, "Cargas sociales"),
               line("21030101", 'H', sueldos + cargas, "Sueldos a pagar")});
    }
  }
}

void writeLookups(Writer& w) {
  // Twenty articles, ART0001 to ART0020, the range writeMonth draws item ids from. Only the 20th
  // is suspended, and stock follows i * 7 % 50, so article 8 has 6.
  for (int i = 1; i <= 20; ++i)
    w.row("V_MA_ARTICULOS", {"IDARTICULO", "DESCRIPCION", "SUSPENDIDO", "Stock", "PUNTOPEDIDO", "PRECIO1", "PRECIO2"},
          {"ART" + pad(i, 4), "Artículo de demostración " + std::to_string(i), S(i == 20 ? "1" : "0"),
           std::to_string(i * 7 % 50), S("10"), std::to_string(100 + i * 10), std::to_string(110 + i * 10)});
  w.row("V_TA_VENDEDORES", {"IDVENDEDOR", "NOMBRE"}, {S("V01"), S("Martín Gómez")});
  w.row("V_TA_TECNICOS", {"IDTECNICO", "NOMBRE"}, {S("T01"), S("Lucía Fernández")});
  w.row("V_TA_Tareas", {"IdTarea", "Descripcion"}, {S("INST"), S("Instalación")});
  w.row("V_TA_Unidad", {"IdUnidad", "Descripcion"}, {S("UN"), S("Unidad")});
  w.row("V_TA_RUBROS", {"IDRubro", "Descripcion"}, {S("FER"), S("Ferretería")});
  w.row("V_TA_DEPOSITO", {"IdDeposito", "Descripcion", "Unidad", "UnidadNegocio"},
        {S("01"), S("Depósito central"), S("UN"), S("0001")});
  w.row("V_TA_STATUS", {"CodigoEstado", "Tipo", "Descripcion"}, {S("P"), S("OT"), S("Pendiente")});
  w.row("V_TA_FAMILIAS", {"IdFamilia", "Descripcion"}, {S("01"), S("Herramientas")});
  // Family "0101" sits under family "01", so the family lookup has two levels.
  w.row("V_TA_FAMILIAS", {"IdFamilia", "Descripcion"}, {S("0101"), S("Herramientas manuales")});
  w.row("V_TA_CAJAS", {"IdCaja", "Descripcion"}, {S("1"), S("Caja principal")});
  w.row("MA_POSICIONES", {"IDPOSICION"}, {S("8471")});
}

}  // namespace

// The image files that exist for the scan rows. Their letter case differs from the stored paths
// ("FCC_000100000045A_1.PNG" against "fcc_000100000045A_1.png"), and the row ending in
// "_falta.png" has no file in this list.
std::vector<std::string> demoImageNames() {
  return {"escaneos/fcc_000100000045A_1.png", "escaneos/marzo 2024/FCC 0001-45 & Anexo.JPG",
          "escaneos/fcc_000100000045A_3.png"};
}

// Writes the whole demo database through w. rng is seeded once and drawn only by writeMonth, so
// the same scale and seed give the same data. The chart must come before the situations, which
// read its first leaves, and the accounts written before it change its expense leaf count.
void generateDemo(Writer& w, int scale, uint64_t seed) {
  Rng rng(seed);
  writeMainConfig(w, false);
  writeUsers(w);
  writeCodeTables(w);
  writeFiscalYears(w, true);
  writeLookups(w);
  writeLookupRows(w, true);
  Chart c = writeChart(w, scale);
  writeSituations(w, c);
  writeDetailSituations(w, c);
  // One Counters serves all 24 months, so numbers keep rising across both years instead of
  // restarting each year.
  Counters num;
  // Years and months run in a fixed order; reordering them changes every random draw that follows.
  for (int year : {2023, 2024})
    for (int month = 1; month <= 12; ++month) writeMonth(w, rng, c, scale, year, month, num);
}

}  // namespace demodb
