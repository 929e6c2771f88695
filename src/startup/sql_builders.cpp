/*
 * Builds SQL text from a field list. AgregaCampo adds one name and literal pair to gCampos at a
 * time. ArmaSentencia or ArmaInsert then turns the list into an INSERT or UPDATE and may reset it,
 * and the statements gather in a vector such as gSentencias. ArmaFiltro joins code comparisons
 * into a WHERE fragment, and AdaptaSQL rewrites text for Oracle connections.
 */
#include "startup/sql_builders.h"

#include "data/db_dll.h"
#include "data/sql_tokens.h"
#include "data/sql_values.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace startup {

std::vector<CampoSQL> gCampos;
std::vector<std::string> gSentencias;

namespace {

[[noreturn]] void subscriptOutOfRange() {
  vb::raise(vb::err::SubscriptOutOfRange, vb::errorText(vb::err::SubscriptOutOfRange));
}

// Appends names and values in the same order, so position i of each list belongs together. For
// example, fields (a,'x') and (b,1) give "a,b" and "'x',1".
void listas(const std::vector<CampoSQL>& campos, std::string& nombres, std::string& valores) {
  for (size_t i = 0; i < campos.size(); ++i) {
    if (i) {
      nombres += ',';
      valores += ',';
    }
    nombres += campos[i].nombre;
    valores += campos[i].valor;
  }
}

}  // namespace

void AgregaCampo(const std::string& pCampo, std::string& pValor, const std::string& pTipo,
                 bool pNuevaLista) {
  // A new list replaces every entry with one blank entry, which is then filled in. Otherwise a
  // blank entry is appended.
  if (pNuevaLista) gCampos.assign(1, CampoSQL{});
  else gCampos.emplace_back();
  // The apostrophes are stripped before the NULL test, and the caller's variable keeps the
  // stripped text: "it's" becomes "its".
  pValor = vb::Replace(pValor, "'", "");
  CampoSQL& c = gCampos.back();
  c.nombre = pCampo;
  c.valor = vb::EqualsCI(pValor, "NULL") ? std::string("Null") : data::SQLValue(pValor, pTipo);
}

void ArmaSentencia(std::vector<CampoSQL>& pCampos, std::vector<std::string>& pSentencias,
                   const std::string& pTabla, bool pEsUpdate, std::string& pWhere,
                   bool pConservarCampos) {
  if (pCampos.empty()) subscriptOutOfRange();
  std::string sentencia;
  if (!pEsUpdate) {
    std::string nombres, valores;
    listas(pCampos, nombres, valores);
    sentencia = "INSERT INTO " + pTabla + " (" + nombres + ") VALUES (" + valores + ")";
  } else {
    std::string asignaciones;
    for (size_t i = 0; i < pCampos.size(); ++i) {
      if (i) asignaciones += ',';
      asignaciones += pCampos[i].nombre + " = " + pCampos[i].valor;
    }
    // For example, pWhere "id = 3" becomes " WHERE id = 3" in the caller's string, which gives
    // "UPDATE T SET a = 1  WHERE id = 3" with two blanks.
    if (data::findInCode(pWhere, "WHERE") == std::string::npos) pWhere = " WHERE " + pWhere;
    sentencia = "UPDATE " + pTabla + " SET " + asignaciones + " " + pWhere;
  }
  pSentencias.push_back(sentencia);
  // The list is reset to one blank entry, not emptied. ArmaInsert clears it entirely instead.
  if (!pConservarCampos) pCampos.assign(1, CampoSQL{});
}

void ArmaInsert(std::string& pSentencia, std::vector<CampoSQL>& pCampos, bool pBorrarCampos) {
  if (pCampos.empty()) subscriptOutOfRange();
  std::string nombres, valores;
  listas(pCampos, nombres, valores);
  pSentencia += "(" + nombres + ") VALUES (" + valores + ")";
  // After this, the next ArmaInsert or ArmaSentencia raises error 9 until fields are added again.
  if (pBorrarCampos) pCampos.clear();
}

std::string ArmaFiltro(const std::string& pCampo, const std::string& pOperador,
                       const std::vector<std::string>& pValores, const std::string& pSeparador,
                       const std::string& pComilla, bool pIncluyeNulos, bool pOmitirVacios) {
  // Always true, so an empty selection filters nothing out.
  if (pValores.empty()) return "1=1";
  // Codes come from the database and the user: never let a quote end the literal.
  auto literal = [&](const std::string& v) {
    // With any other delimiter, such as "" for numbers, the value goes in as written.
    return pComilla + (pComilla == "'" ? platform::sqlQuote(v) : v) + pComilla;
  };
  std::string r = pCampo + pOperador + literal(pValores[0]);
  for (size_t i = 1; i < pValores.size(); ++i) {
    // Entry 0 is written even when blank. For example, field "cod", operator "=", values
    // {"1","","2"}, separator " or " and quote "'" give "cod='1' or cod='2'".
    if (pOmitirVacios && vb::Trim(pValores[i]).empty()) continue;
    r += pSeparador + pCampo + pOperador + literal(pValores[i]);
  }
  if (pIncluyeNulos) r += pSeparador + pCampo + " is null ";
  return r;
}

std::string AdaptaSQL(const std::string& pSQL, const std::string& connString) {
  // A case-insensitive search for "oracle" anywhere in the connection string decides this; other
  // connections get the text unchanged.
  if (vb::InStrCI(connString, "oracle") == 0) return pSQL;
  // A single word stands for a function name: LEN is renamed, and any other word passes through.
  if (gUtilidades().ContarPalabras(pSQL) < 2) return vb::EqualsCI(pSQL, "LEN") ? std::string("LENGTH") : pSQL;
  // TOP and the "*" that ends its count are looked for in the code only.
  if (data::findInCode(pSQL, "top ") == std::string::npos) return pSQL;
  // k is the 1-based position of "top". For "select top 10 * from t": k=8, cabeza="select ",
  // resto=" 10 * from t".
  const size_t k = data::findInCode(pSQL, "top") + 1;
  std::string cabeza = vb::Left(pSQL, k - 1);
  std::string resto = vb::Mid(pSQL, int64_t(k) + 3);
  const size_t star = data::findInCode(resto, "*");
  // Continuing that example, estrella=5, filas=" 10 " and cola=" from t", so the result is "select
  // *  from t WHERE ROWNUM <=  10 ".
  const size_t estrella = star == std::string::npos ? 0 : star + 1;
  // No "*" after TOP would cut at -1: an invalid argument.
  if (estrella == 0) vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall));
  std::string filas = vb::Left(resto, estrella - 1);
  std::string cola = vb::Mid(resto, int64_t(estrella) + 1);
  return cabeza + " * " + cola + " WHERE ROWNUM <= " + filas;
}

// The shared connection's string is read again on every call.
std::string AdaptaSQL(const std::string& pSQL) { return AdaptaSQL(pSQL, data::gBase().gConnString); }

}  // namespace startup
