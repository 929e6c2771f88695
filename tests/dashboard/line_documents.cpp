// A movement line opens its own documents: the line on a real account page,
// its link clicked in the main window or the pop-up, the voucher window the
// click asks for written as the real voucher page, and its "[VER ASIENTO]"
// (or the entry the click asks for) written as the real entry page. Two
// suppliers share a purchase number and its concept; entry numbers repeat
// across years.

#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

#include "dashboard/frm_dsh60_popup.h"
#include "details/detail_link_router.h"
#include "details/detail_pages.h"
#include "kit/sqlite_fixture.h"
#include "report/link_parser.h"
#include "window_fixture.h"

namespace {

// Two suppliers with FCC 0001-00000045 A and the same concept, each entry
// with a supplier line, expenses on an 8- and an 11-character account and a
// VAT line; a number only the second supplier has; an NCC with no voucher
// row; 2023 entries with the numbers of 2024's (one of them on the same
// voucher and supplier, with another expense account and cost centre); the
// second supplier's FCC 0001-00000122 A entered again in 2023, each entry
// with its own history row;
// an entry of its own type ("AS") whose number 2023 also used; FCC
// 0001-00000200 A of both suppliers on one day with the same expense and VAT
// lines (their rows by cost centre cannot tell the two apart); the
// expense lines of FCC 45 split into two cost centres; a sale with two
// entries (the sale and its cost); a payment order on the purchase side
// only, and one in no voucher table whose number 2023 also used; FCC
// 0001-00000300 A of the first supplier in two entries with the same lines,
// whose number the third supplier used in 2023 (rows by cost centre cannot
// tell its two entries apart, but both name the first supplier). Freight
// lines (53010102) of FCC 0001-00000400 A of the first supplier and, each
// differing from it in one field the rows by cost centre show or group by
// (unit, side, amount, date, letter, number, branch, type; the account:
// insurance, 53010103, listed beside it under their title account by the
// voucher filter), of the second supplier: each row opens its own supplier's
// entry only where every such field tells them apart. FCC 0001-00000500 A
// in an entry of the first supplier and in one without a header account
// whose first line is the second's; FCC 0001-00000600 A of both suppliers
// under one entry number in two months, on one day with the same lines: rows
// by cost centre cannot tell either pair apart.
const char* kBook = R"SQL(
INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, DADA_DE_BAJA, TIPOVISTA) VALUES
 ('21010101001', 'Proveedor Uno', 0, 0, 'PR'), ('21010101002', 'Proveedor Dos', 0, 0, 'PR'),
 ('21010101003', 'Proveedor Tres', 0, 0, 'PR'), ('53010101', 'Gastos generales', 0, 0, NULL),
 ('54010101008', 'Servicios informaticos', 0, 0, NULL), ('11030101', 'IVA credito fiscal', 0, 0, NULL),
 ('11201001', 'Cliente Uno', 0, 0, 'CL'), ('41010101', 'Ventas', 0, 0, NULL), ('21020101', 'IVA debito fiscal', 0, 0, NULL),
 ('51010101', 'Costo de ventas', 0, 0, NULL), ('11050101', 'Mercaderias', 0, 0, NULL), ('11010101', 'Caja', 0, 0, NULL),
 ('53010102', 'Fletes', 0, 0, NULL), ('53010103', 'Seguros', 0, 0, NULL), ('5301010', 'Gastos varios', 1, 0, NULL);
INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, SUCURSAL,
  NUMERO, LETRA, CUENTA, CABCUENTA, DETALLE, [DEBE-HABER], IMPORTE) VALUES
 (2023, 12, 90, 'CO', 1, '2023-12-29 00:00:00', 'FCC', '0001', '00000122', 'A', '21010101002', '21010101002', 'Factura 122', 'H', 121),
 (2023, 12, 90, 'CO', 2, '2023-12-29 00:00:00', 'FCC', '0001', '00000122', 'A', '54010101008', '21010101002', 'Factura 122', 'D', 100),
 (2023, 12, 90, 'CO', 3, '2023-12-29 00:00:00', 'FCC', '0001', '00000122', 'A', '11030101', '21010101002', 'Factura 122', 'D', 21),
 (2024, 3, 101, 'CO', 1, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '21010101001', '21010101001', 'Factura 45', 'H', 1815),
 (2024, 3, 101, 'CO', 2, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '53010101', '21010101001', 'Factura 45', 'D', 1000),
 (2024, 3, 101, 'CO', 3, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '54010101008', '21010101001', 'Factura 45', 'D', 500),
 (2024, 3, 101, 'CO', 4, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '11030101', '21010101001', 'Factura 45', 'D', 315),
 (2024, 3, 102, 'CO', 1, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '21010101002', '21010101002', 'Factura 45', 'H', 968),
 (2024, 3, 102, 'CO', 2, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '53010101', '21010101002', 'Factura 45', 'D', 400),
 (2024, 3, 102, 'CO', 3, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '54010101008', '21010101002', 'Factura 45', 'D', 401),
 (2024, 3, 102, 'CO', 4, '2024-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '11030101', '21010101002', 'Factura 45', 'D', 167),
 (2024, 4, 103, 'CO', 1, '2024-04-02 00:00:00', 'FCC', '0001', '00000122', 'A', '21010101002', '21010101002', 'Factura 122', 'H', 302.5),
 (2024, 4, 103, 'CO', 2, '2024-04-02 00:00:00', 'FCC', '0001', '00000122', 'A', '54010101008', '21010101002', 'Factura 122', 'D', 250),
 (2024, 4, 103, 'CO', 3, '2024-04-02 00:00:00', 'FCC', '0001', '00000122', 'A', '11030101', '21010101002', 'Factura 122', 'D', 52.5),
 (2024, 5, 105, 'CO', 1, '2024-05-10 00:00:00', 'NCC', '0001', '00000009', 'A', '21010101001', '21010101001', 'Nota 9', 'D', 12.1),
 (2024, 5, 105, 'CO', 2, '2024-05-10 00:00:00', 'NCC', '0001', '00000009', 'A', '11030101', '21010101001', 'Nota 9', 'H', 2.1),
 (2024, 5, 105, 'CO', 3, '2024-05-10 00:00:00', 'NCC', '0001', '00000009', 'A', '53010101', '21010101001', 'Nota 9', 'H', 10),
 (2024, 5, 104, 'DI', 1, '2024-05-03 00:00:00', 'AS', '0001', '00000077', 'A', '53010101', NULL, 'Ajuste 77', 'D', 77),
 (2024, 5, 104, 'DI', 2, '2024-05-03 00:00:00', 'AS', '0001', '00000077', 'A', '11030101', NULL, 'Ajuste 77', 'H', 77),
 (2023, 3, 101, 'CO', 1, '2023-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '21010101001', '21010101001', 'Factura 45', 'H', 99),
 (2023, 3, 101, 'CO', 2, '2023-03-21 00:00:00', 'FCC', '0001', '00000045', 'A', '54010101008', '21010101001', 'Factura 45', 'D', 99),
 (2023, 5, 104, 'DI', 1, '2023-05-03 00:00:00', 'AS', '0001', '00000077', 'A', '54010101008', NULL, 'Ajuste 77', 'D', 7),
 (2023, 5, 104, 'DI', 2, '2023-05-03 00:00:00', 'AS', '0001', '00000077', 'A', '21010101003', NULL, 'Ajuste 77', 'H', 7),
 (2024, 6, 110, 'CO', 1, '2024-06-14 00:00:00', 'FCC', '0001', '00000200', 'A', '21010101001', '21010101001', 'Factura 200', 'H', 122),
 (2024, 6, 110, 'CO', 2, '2024-06-14 00:00:00', 'FCC', '0001', '00000200', 'A', '53010101', '21010101001', 'Factura 200', 'D', 100),
 (2024, 6, 110, 'CO', 3, '2024-06-14 00:00:00', 'FCC', '0001', '00000200', 'A', '11030101', '21010101001', 'Factura 200', 'D', 22),
 (2024, 6, 111, 'CO', 1, '2024-06-14 00:00:00', 'FCC', '0001', '00000200', 'A', '21010101002', '21010101002', 'Factura 200', 'H', 122),
 (2024, 6, 111, 'CO', 2, '2024-06-14 00:00:00', 'FCC', '0001', '00000200', 'A', '53010101', '21010101002', 'Factura 200', 'D', 100),
 (2024, 6, 111, 'CO', 3, '2024-06-14 00:00:00', 'FCC', '0001', '00000200', 'A', '11030101', '21010101002', 'Factura 200', 'D', 22),
 (2024, 7, 120, 'VE', 1, '2024-07-05 00:00:00', 'FC', '0002', '00000585', 'A', '11201001', '11201001', 'Factura 585', 'D', 2308.17),
 (2024, 7, 120, 'VE', 2, '2024-07-05 00:00:00', 'FC', '0002', '00000585', 'A', '41010101', '11201001', 'Factura 585', 'H', 1907.58),
 (2024, 7, 120, 'VE', 3, '2024-07-05 00:00:00', 'FC', '0002', '00000585', 'A', '21020101', '11201001', 'Factura 585', 'H', 400.59),
 (2024, 7, 121, 'VE', 1, '2024-07-05 00:00:00', 'FC', '0002', '00000585', 'A', '51010101', '11201001', 'Costo 585', 'D', 1144.54),
 (2024, 7, 121, 'VE', 2, '2024-07-05 00:00:00', 'FC', '0002', '00000585', 'A', '11050101', '11201001', 'Costo 585', 'H', 1144.54),
 (2024, 8, 130, 'CJ', 1, '2024-08-23 00:00:00', 'OPG', '0001', '00000330', 'X', '21010101002', '21010101002', 'Pago 330', 'D', 692.06),
 (2024, 8, 130, 'CJ', 2, '2024-08-23 00:00:00', 'OPG', '0001', '00000330', 'X', '11010101', '21010101002', 'Pago 330', 'H', 692.06),
 (2024, 8, 131, 'CJ', 1, '2024-08-24 00:00:00', 'OPG', '0001', '00000331', 'X', '21010101001', '21010101001', 'Pago 331', 'D', 50),
 (2024, 8, 131, 'CJ', 2, '2024-08-24 00:00:00', 'OPG', '0001', '00000331', 'X', '11010101', '21010101001', 'Pago 331', 'H', 50),
 (2023, 8, 131, 'CJ', 1, '2023-08-24 00:00:00', 'OPG', '0001', '00000331', 'X', '21010101003', '21010101003', 'Pago 331', 'D', 50),
 (2023, 8, 131, 'CJ', 2, '2023-08-24 00:00:00', 'OPG', '0001', '00000331', 'X', '11010101', '21010101003', 'Pago 331', 'H', 50),
 (2024, 9, 140, 'CO', 1, '2024-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '21010101001', '21010101001', 'Factura 300', 'H', 363),
 (2024, 9, 140, 'CO', 2, '2024-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '53010101', '21010101001', 'Factura 300', 'D', 300),
 (2024, 9, 140, 'CO', 3, '2024-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '11030101', '21010101001', 'Factura 300', 'D', 63),
 (2024, 9, 141, 'CO', 1, '2024-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '21010101001', '21010101001', 'Factura 300', 'H', 363),
 (2024, 9, 141, 'CO', 2, '2024-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '53010101', '21010101001', 'Factura 300', 'D', 300),
 (2024, 9, 141, 'CO', 3, '2024-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '11030101', '21010101001', 'Factura 300', 'D', 63),
 (2023, 9, 140, 'CO', 1, '2023-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '21010101003', '21010101003', 'Factura 300', 'H', 50),
 (2023, 9, 140, 'CO', 2, '2023-09-10 00:00:00', 'FCC', '0001', '00000300', 'A', '54010101008', '21010101003', 'Factura 300', 'D', 50),
 (2024, 11, 160, 'CO', 1, '2024-11-05 00:00:00', 'FCC', '0001', '00000500', 'A', '21010101001', '21010101001', 'Factura 500', 'H', 605),
 (2024, 11, 160, 'CO', 2, '2024-11-05 00:00:00', 'FCC', '0001', '00000500', 'A', '53010101', '21010101001', 'Factura 500', 'D', 500),
 (2024, 11, 160, 'CO', 3, '2024-11-05 00:00:00', 'FCC', '0001', '00000500', 'A', '11030101', '21010101001', 'Factura 500', 'D', 105),
 (2024, 11, 161, 'DI', 1, '2024-11-05 00:00:00', 'FCC', '0001', '00000500', 'A', '21010101002', NULL, 'Factura 500', 'H', 605),
 (2024, 11, 161, 'DI', 2, '2024-11-05 00:00:00', 'FCC', '0001', '00000500', 'A', '53010101', NULL, 'Factura 500', 'D', 500),
 (2024, 11, 161, 'DI', 3, '2024-11-05 00:00:00', 'FCC', '0001', '00000500', 'A', '11030101', NULL, 'Factura 500', 'D', 105),
 (2024, 11, 170, 'CO', 1, '2024-11-28 00:00:00', 'FCC', '0001', '00000600', 'A', '21010101001', '21010101001', 'Factura 600', 'H', 847),
 (2024, 11, 170, 'CO', 2, '2024-11-28 00:00:00', 'FCC', '0001', '00000600', 'A', '53010101', '21010101001', 'Factura 600', 'D', 700),
 (2024, 11, 170, 'CO', 3, '2024-11-28 00:00:00', 'FCC', '0001', '00000600', 'A', '11030101', '21010101001', 'Factura 600', 'D', 147),
 (2024, 12, 170, 'CO', 1, '2024-11-28 00:00:00', 'FCC', '0001', '00000600', 'A', '21010101002', '21010101002', 'Factura 600', 'H', 847),
 (2024, 12, 170, 'CO', 2, '2024-11-28 00:00:00', 'FCC', '0001', '00000600', 'A', '53010101', '21010101002', 'Factura 600', 'D', 700),
 (2024, 12, 170, 'CO', 3, '2024-11-28 00:00:00', 'FCC', '0001', '00000600', 'A', '11030101', '21010101002', 'Factura 600', 'D', 147);
INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, SUCURSAL,
  NUMERO, LETRA, UNEGOCIO, CUENTA, CABCUENTA, DETALLE, [DEBE-HABER], IMPORTE) VALUES
 (2024, 10, 150, 'CO', 1, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '21010101001', '21010101001', 'Flete Uno', 'H', 100),
 (2024, 10, 150, 'CO', 2, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '53010102', '21010101001', 'Flete base', 'D', 100),
 (2024, 10, 151, 'CO', 1, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '21010101002', '21010101002', 'Flete Dos', 'H', 201),
 (2024, 10, 151, 'CO', 2, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0002', '53010102', '21010101002', 'Flete unidad', 'D', 100),
 (2024, 10, 151, 'CO', 3, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '53010102', '21010101002', 'Flete lado', 'H', 100),
 (2024, 10, 151, 'CO', 4, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '53010102', '21010101002', 'Flete importe', 'D', 101),
 (2024, 10, 152, 'CO', 1, '2024-10-02 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '21010101002', '21010101002', 'Flete Dos', 'H', 100),
 (2024, 10, 152, 'CO', 2, '2024-10-02 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '53010102', '21010101002', 'Flete fecha', 'D', 100),
 (2024, 10, 153, 'CO', 1, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'B', '0001', '21010101002', '21010101002', 'Flete Dos', 'H', 100),
 (2024, 10, 153, 'CO', 2, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'B', '0001', '53010102', '21010101002', 'Flete letra', 'D', 100),
 (2024, 10, 154, 'CO', 1, '2024-10-01 00:00:00', 'FCC', '0001', '00000401', 'A', '0001', '21010101002', '21010101002', 'Flete Dos', 'H', 100),
 (2024, 10, 154, 'CO', 2, '2024-10-01 00:00:00', 'FCC', '0001', '00000401', 'A', '0001', '53010102', '21010101002', 'Flete numero', 'D', 100),
 (2024, 10, 155, 'CO', 1, '2024-10-01 00:00:00', 'FCC', '0002', '00000400', 'A', '0001', '21010101002', '21010101002', 'Flete Dos', 'H', 100),
 (2024, 10, 155, 'CO', 2, '2024-10-01 00:00:00', 'FCC', '0002', '00000400', 'A', '0001', '53010102', '21010101002', 'Flete sucursal', 'D', 100),
 (2024, 10, 156, 'CO', 1, '2024-10-01 00:00:00', 'NCC', '0001', '00000400', 'A', '0001', '21010101002', '21010101002', 'Flete Dos', 'H', 100),
 (2024, 10, 156, 'CO', 2, '2024-10-01 00:00:00', 'NCC', '0001', '00000400', 'A', '0001', '53010102', '21010101002', 'Flete tipo', 'D', 100),
 (2024, 10, 157, 'CO', 1, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '21010101002', '21010101002', 'Seguro Dos', 'H', 100),
 (2024, 10, 157, 'CO', 2, '2024-10-01 00:00:00', 'FCC', '0001', '00000400', 'A', '0001', '53010103', '21010101002', 'Seguro cuenta', 'D', 100);
INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, SUCURSAL, NUMERO, LETRA, CUENTA, NOMBRE, FECHA, IMPORTE) VALUES
 ('FC', '000200000585A', 1, '0002', '00000585', 'A', '11201001', 'Cliente Uno', '2024-07-05 00:00:00', 2308.17);
INSERT INTO MV_ASIENTOSCCOSTO (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, CCOSTO, CUENTA,
  PORCENTAJE, IMPORTE) VALUES
 (2024, 3, 101, 'CO', 2, 'ADM', '53010101', 60, 600), (2024, 3, 101, 'CO', 2, 'VEN', '53010101', 40, 400),
 (2024, 3, 102, 'CO', 2, 'ADM', '53010101', 50, 200), (2024, 3, 102, 'CO', 2, 'VEN', '53010101', 50, 200),
 (2023, 3, 101, 'CO', 2, 'PRD', '54010101008', 100, 99);
INSERT INTO V_MV_CPTEACCIONES (TC, IDCOMPROBANTE, IDCOMPLEMENTO, NUMEROASIENTO, TIPO_ACCION, FECHAHORA, USUARIO) VALUES
 ('FCC', '000100000122A', 0, 90, 'A', '2023-12-29 10:00:00', 'ADMIN'),
 ('FCC', '000100000122A', 0, 103, 'M', '2024-04-02 10:00:00', 'ADMIN');
INSERT INTO C_MV_CPTE (CUENTA, TC, IDCOMPROBANTE, NOMBRE, FECHA, IMPORTE) VALUES
 ('21010101001', 'FCC', '000100000045A', 'Proveedor Uno', '2024-03-21 00:00:00', 1815),
 ('21010101002', 'FCC', '000100000045A', 'Proveedor Dos', '2024-03-21 00:00:00', 968),
 ('21010101002', 'FCC', '000100000122A', 'Proveedor Dos', '2024-04-02 00:00:00', 302.5),
 ('21010101003', 'FCC', '000100000045A', 'Proveedor Tres', '2023-03-21 00:00:00', 99),
 ('21010101001', 'FCC', '000100000200A', 'Proveedor Uno', '2024-06-14 00:00:00', 122),
 ('21010101002', 'FCC', '000100000200A', 'Proveedor Dos', '2024-06-14 00:00:00', 122),
 ('21010101002', 'OPG', '000100000330X', 'Proveedor Dos', '2024-08-23 00:00:00', 692.06),
 ('21010101001', 'FCC', '000100000300A', 'Proveedor Uno', '2024-09-10 00:00:00', 363),
 ('21010101003', 'FCC', '000100000300A', 'Proveedor Tres', '2023-09-10 00:00:00', 50);
)SQL";

std::string between(const std::string& s, const std::string& from, const std::string& to, size_t at = 0) {
  size_t a = s.find(from, at);
  if (a == std::string::npos) return "";
  a += from.size();
  return s.substr(a, s.find(to, a) - a);
}

// The cells numbered `cells` (from 0) of each row of a page's table headed
// `caption`, joined by ":" (a row) and " " (rows).
std::string tableRows(const std::string& page, const std::string& caption, std::initializer_list<size_t> cells) {
  std::string out;
  const size_t table = page.find(caption);
  if (table == std::string::npos) return out;
  const size_t end = page.find("</TABLE>", table);
  const std::string row = "<TR VALIGN=TOP><TD CLASS=TableRowDetalle>";
  for (size_t at = page.find(row, table); at < end; at = page.find(row, at + 1)) {
    std::vector<std::string> texts;
    for (size_t c = page.find("<TD", at); c < page.find("</TR>", at); c = page.find("<TD", c + 1))
      texts.push_back(between(page, "<TD CLASS=TableRowDetalle>", "</TD>", c));
    const char* sep = " ";
    for (size_t i : cells) {
      out += sep + (i < texts.size() ? texts[i] : "?");
      sep = ":";
    }
  }
  return out;
}

// "03-00000101 21010101001 53010101 ... cc 53010101:ADM:600": the entry's
// number, its lines' accounts and its cost-centre rows (account, centre, amount).
std::string entrySummary(const std::string& page) {
  std::string out = between(page, "<B>Asiento N\xb0:</B></TD><TD class=TableCabeceraValor>", "</TD>");
  for (size_t at = page.find("<TD CLASS=TableRowdETALLE>"); at != std::string::npos;
       at = page.find("<TD CLASS=TableRowdETALLE>", page.find("</TR>", at))) {
    out += " " + between(page, "<TD CLASS=TableRowdETALLE>", "</TD>", at);
  }
  const std::string centres = tableRows(page, "<B>CENTRO DE COSTOS</B>", {0, 2, 5});
  return centres.empty() ? out : out + " cc" + centres;
}

std::string folderUrl(const std::string& folder) {
  return QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded).toStdString();
}

class LineDocuments : public Window {
 protected:
  static void SetUpTestSuite() {
    Window::SetUpTestSuite();
    kit::runSql("DASHWIN", kBook);
  }
  void SetUp() override {
    Window::SetUp();
    // The real page writers; fake browsers and document windows.
    dashboard::DashboardDeps deps = fakeDeps();
    deps.makeWriter = nullptr;
    win = std::make_unique<dashboard::frmDSH60>(deps);
    win->start();
    browser->finish(true);
  }

  // The voucher link of the first row of `cuenta`'s page that shows `pick`
  // as its amount, else as its concept; the main window's page refreshed
  // with the voucher number filter `numero` when given.
  std::string rowLink(bool popUp, const std::string& cuenta, const std::string& pick, const std::string& numero) {
    kit::FakeBrowser* b = browser;
    std::string page;
    if (popUp) {
      browser->click(win->tempFolder(), "CUENTAPOPUP_" + cuenta);
      settle();
      b = popupBrowser;
      page = testpages::readFile(win->tempFolder() + "DSH60PopUp.htm");
    } else {
      browser->click(win->tempFolder(), "CUENTA_" + cuenta);
      settle();
      if (!numero.empty()) {
        win->field("NUMERO")->setText(QString::fromStdString(numero));
        win->CmdActualizar->click();
        settle();
        win->field("NUMERO")->setText("");
      }
      page = testpages::readFile(win->pagePath());
    }
    size_t row = page.find("> " + pick + "</TD>");
    if (row == std::string::npos) row = page.find(">" + pick + "</TD>");
    if (row == std::string::npos || !b) return "";
    size_t start = page.rfind("<TR>", row);
    return between(page, "<A HREF=", ">", start);
  }

  // What the click opens, followed to the entry: "voucher <supplier> | entry <summary>".
  std::string follow() {
    if (details->calls.size() != 1) return "calls: " + std::to_string(details->calls.size());
    const std::string call = details->calls[0];
    std::vector<std::string> f;
    for (size_t a = call.find(' ') + 1, b; ; a = b + 1) {
      b = call.find('|', a);
      f.push_back(call.substr(a, b == std::string::npos ? b : b - a));
      if (b == std::string::npos) break;
    }
    const details::DetailKey key{f[0], f[1], f[2], f[3]};
    const std::string folder = win->tempFolder();
    report::ClassHTML html;
    if (call.rfind("entry ", 0) == 0) {
      details::DetailContext c(html);
      details::GenerarAsiento(c, folder + "e.htm", key, f[5], details->entries.at(0));
      return "entry | " + entrySummary(testpages::readFile(folder + "e.htm"));
    }
    const bool receipt = call.rfind("receipt ", 0) == 0;
    details::DetailContext v(html);
    if (receipt)
      details::GenerarRecibo(v, folder + "v.htm", key, f[4] == "1", details->entries.at(0));
    else
      details::GenerarComprobante(v, folder + "v.htm", key, f[4] == "1", f[5], details::ImagePathMap(),
                                  details->entries.at(0));
    const std::string voucher = testpages::readFile(folder + "v.htm");
    std::string out = receipt ? "receipt" : "voucher " + f[5];
    // The voucher's history rows (action word), where it has any.
    if (const std::string h = tableRows(voucher, "<B>HISTORIAL DE ACCIONES</B>", {0}); !h.empty()) out += " history" + h;
    if (voucher.find("Comprobante no encontrado") != std::string::npos) out += " no encontrado";
    const std::string href = between(voucher, "<A HREF=_VER_ASIENTOTC_", ">");
    if (voucher.find("[VER ASIENTO]") == std::string::npos) return out;
    details::DetailLinkContext ctx{receipt ? details::DetailKind::Receipt : details::DetailKind::Voucher,
                                   folderUrl(folder), folderUrl(folder + "v.htm"), receipt ? "" : f[5]};
    details::DetailAction a = details::routeDetailLink(ctx, folderUrl(folder) + "_VER_ASIENTOTC_" + href);
    if (a.type != details::DetailAction::OpenEntry) return out + " | no entry";
    details::DetailContext e(html);
    details::GenerarAsiento(e, folder + "e.htm", a.key, a.cuenta, a.asiento);
    return out + " | entry " + entrySummary(testpages::readFile(folder + "e.htm"));
  }
};

}  // namespace

TEST_F(LineDocuments, EachLineOpensItsOwnVoucherAndEntry) {
  const std::string one = "voucher 21010101001 | entry 03-00000101 21010101001 53010101 54010101008 11030101 "
                          "cc 53010101:ADM:600 53010101:VEN:400";
  const std::string two = "voucher 21010101002 | entry 03-00000102 21010101002 53010101 54010101008 11030101 "
                          "cc 53010101:ADM:200 53010101:VEN:200";
  const std::string third = "voucher 21010101002 history MODIFICACION | entry 04-00000103 21010101002 54010101008 "
                            "11030101";
  struct Case {
    bool popUp;
    int tipoListado;
    const char* cuenta;
    const char* amount;  // picks the row on the account's page (or its concept)
    std::string opens;   // several(voucher): nothing opens, a notice says why
    const char* numero = "";  // the main window's voucher number filter
  };
  auto several = [](const std::string& voucher) { return "several " + voucher; };
  const std::string fcc300 = "voucher 21010101001 | entry 09-00000140 21010101001 53010101 11030101";
  const std::string freight1 = "voucher 21010101001 no encontrado | entry 10-00000150 21010101001 53010102";
  const std::string freight151 =
      "voucher 21010101002 no encontrado | entry 10-00000151 21010101002 53010102 "
      "53010102 53010102";
  auto freight2 = [](const std::string& entry) {
    return "voucher 21010101002 no encontrado | entry " + entry + " 21010101002 53010102";
  };
  const Case cases[] = {
      // FCC 0001-00000045 A of both suppliers, same concept, from every line.
      {false, 0, "21010101001", "1.815,00", one},
      {false, 0, "21010101002", "968,00", two},
      {false, 0, "53010101", "1.000,00", one},
      {false, 0, "53010101", "400,00", two},
      {false, 0, "54010101008", "500,00", one},
      {false, 0, "54010101008", "401,00", two},
      {false, 0, "11030101", "315,00", one},
      {false, 0, "11030101", "167,00", two},
      {true, 0, "53010101", "1.000,00", one},
      {true, 0, "53010101", "400,00", two},
      {true, 0, "11030101", "167,00", two},
      {false, 3, "53010101", "400,00", two},
      {true, 3, "54010101008", "500,00", one},
      // By cost centre: each row names its line's entry where its own fields
      // name one, split rows alike; on a supplier's own page too.
      {false, 2, "53010101", "1.000,00", one},
      {false, 2, "53010101", "400,00", two},
      {false, 2, "11030101", "315,00", one},
      {false, 2, "21010101002", "968,00", two},
      {true, 2, "11030101", "167,00", two},
      {true, 2, "53010101", "1.000,00", one},
      {true, 2, "21010101001", "122,00", "voucher 21010101001 | entry 06-00000110 21010101001 53010101 11030101"},
      {false, 2, "54010101008", "250,00", third},
      // A sale's [VER ASIENTO] shows the entry of the line it was opened from.
      {false, 0, "11201001", "2.308,17", "voucher  | entry 07-00000120 11201001 41010101 21020101"},
      {false, 0, "51010101", "1.144,54", "voucher  | entry 07-00000121 51010101 11050101"},
      {true, 2, "51010101", "1.144,54", "voucher  | entry 07-00000121 51010101 11050101"},
      // Payment orders: the main window reads the sales side, the pop-up the
      // purchase side; a missing header is said, and the line's entry offered.
      {false, 0, "11010101", "692,06", "receipt no encontrado | entry 08-00000130 21010101002 11010101"},
      {true, 0, "11010101", "692,06", "receipt | entry 08-00000130 21010101002 11010101"},
      {false, 0, "11010101", "50,00", "receipt no encontrado | entry 08-00000131 21010101001 11010101"},
      {true, 0, "11010101", "50,00", "receipt no encontrado | entry 08-00000131 21010101001 11010101"},
      // Rows two suppliers' entries share: said so, nothing opened; also
      // where one entry has no header account, or both have one number in
      // two months.
      {false, 2, "53010101", "100,00", several("FCC 0001-00000200 A")},
      {true, 2, "11030101", "22,00", several("FCC 0001-00000200 A")},
      {false, 2, "53010101", "500,00", several("FCC 0001-00000500 A")},
      {true, 2, "11030101", "105,00", several("FCC 0001-00000500 A")},
      {false, 2, "53010101", "700,00", several("FCC 0001-00000600 A")},
      {true, 2, "11030101", "147,00", several("FCC 0001-00000600 A")},
      // Rows two entries of one supplier share: that supplier's voucher,
      // though another supplier used the number in another year.
      {false, 2, "53010101", "300,00", fcc300},
      {true, 2, "11030101", "63,00", fcc300},
      {false, 2, "21010101001", "363,00", fcc300},
      // Rows told apart from the first supplier's by one field each.
      {false, 2, "53010102", "Flete base", freight1},
      {true, 2, "53010102", "Flete base", freight1},
      {false, 2, "53010102", "Flete unidad", freight151},
      {true, 2, "53010102", "Flete unidad", freight151},
      {false, 2, "53010102", "Flete lado", freight151},
      {false, 2, "53010102", "Flete importe", freight151},
      {false, 2, "53010102", "Flete fecha", freight2("10-00000152")},
      {true, 2, "53010102", "Flete fecha", freight2("10-00000152")},
      {false, 2, "53010102", "Flete letra", freight2("10-00000153")},
      {false, 2, "53010102", "Flete numero", freight2("10-00000154")},
      {false, 2, "53010102", "Flete sucursal", freight2("10-00000155")},
      {false, 2, "53010102", "Flete tipo", freight2("10-00000156")},
      {false, 2, "5301010", "Flete base", freight1, "00000400"},
      {false, 2, "5301010", "Seguro cuenta",
       "voucher 21010101002 no encontrado | entry 10-00000157 21010101002 53010103", "00000400"},
      // A number only one supplier has, from an 11-character leaf; the same
      // supplier's voucher is in 2023's entry 90 too: the line's entry opens.
      {false, 0, "54010101008", "250,00", third},
      {true, 0, "54010101008", "250,00", third},
      // No voucher row: said so, and the line's entry offered.
      {false, 0, "11030101", "2,10",
       "voucher 21010101001 no encontrado | entry 05-00000105 21010101001 11030101 53010101"},
      // An entry of its own: that entry alone, not 2023's of the same number.
      {false, 0, "53010101", "77,00", "entry | 05-00000104 53010101 11030101"},
      {true, 0, "11030101", "77,00", "entry | 05-00000104 53010101 11030101"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.popUp ? "pop-up " : "main ") + std::to_string(c.tipoListado) + " " +
                             c.cuenta + " " + c.amount;
    win->OptTipoListado[size_t(c.tipoListado)]->setChecked(true);
    const std::string link = rowLink(c.popUp, c.cuenta, c.amount, c.numero);
    ASSERT_FALSE(link.empty()) << what;
    details->calls.clear();
    details->entries.clear();
    const bool notice = c.opens.rfind("several ", 0) == 0;
    if (notice)
      ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
                 .prompt = "Varios proveedores tienen un comprobante " + c.opens.substr(8) + " y esta "
                           "l\xc3\xadnea no dice de cu\xc3\xa1l de ellos es.\r\xc3\x81" "bralo desde "
                           "el listado Consolidado, donde cada l\xc3\xadnea abre el comprobante de su proveedor.",
                 .style = platform::mb::Information,
                 .title = "Aviso al operador..."});
    kit::FakeBrowser* b = c.popUp ? popupBrowser : browser;
    EXPECT_FALSE(b->click(win->tempFolder(), link)) << what;
    settle();
    EXPECT_EQ(notice && details->calls.empty() ? c.opens : follow(), c.opens)
        << what << "\n" << link;
    EXPECT_TRUE(ui.ok()) << what << ui.failures();
  }
}
