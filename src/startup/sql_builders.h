#pragma once
// Small SQL text builders: a program-wide field list turned into INSERT or
// UPDATE statements for the transactional runner, WHERE fragments from a
// selection of codes, and a one-line Oracle adaptation.

#include <string>
#include <vector>

namespace startup {

// Column name and its value as an SQL literal ('text', Null or a number).
struct CampoSQL {
  std::string nombre;
  std::string valor;
};

// An empty list stands for one never filled.
extern std::vector<CampoSQL> gCampos;
extern std::vector<std::string> gSentencias;

// Appends (or, with pNuevaLista, starts the list with) one field. Removes the
// apostrophes from the caller's pValor; "NULL" in any case becomes bare Null,
// anything else goes through SQLValue(pValor, pTipo).
void AgregaCampo(const std::string& pCampo, std::string& pValor, const std::string& pTipo,
                 bool pNuevaLista);

// Appends "INSERT INTO T (a,b) VALUES (x,y)" or "UPDATE T SET a = x,b = y <where>"
// to pSentencias. A pWhere without "WHERE" becomes " WHERE " + pWhere in the
// caller's variable. Unless pConservarCampos, pCampos is left with one blank
// entry. An empty field list raises vb::Error 9.
void ArmaSentencia(std::vector<CampoSQL>& pCampos, std::vector<std::string>& pSentencias,
                   const std::string& pTabla, bool pEsUpdate, std::string& pWhere,
                   bool pConservarCampos);

// pSentencia += "(names) VALUES (values)"; with pBorrarCampos the list is
// emptied. An empty field list raises vb::Error 9.
void ArmaInsert(std::string& pSentencia, std::vector<CampoSQL>& pCampos, bool pBorrarCampos);

// campo+op+q+v0+q [+ sep+campo+op+q+vi+q ...] [+ sep+campo+" is null "].
// Entry 0 is always used; pOmitirVacios skips blank entries from 1 on.
// With the quote "'" embedded quotes are doubled. No entries: "1=1".
std::string ArmaFiltro(const std::string& pCampo, const std::string& pOperador,
                       const std::vector<std::string>& pValores, const std::string& pSeparador,
                       const std::string& pComilla, bool pIncluyeNulos, bool pOmitirVacios);

// On an Oracle connection only: "LEN" -> "LENGTH"; a "top n *" query gets
// its limit as a trailing " WHERE ROWNUM <= n". Raises vb::Error 5 when a
// "top " text has no "*" after it.
std::string AdaptaSQL(const std::string& pSQL);
// The same with the connection string given (the gate reads it).
std::string AdaptaSQL(const std::string& pSQL, const std::string& connString);

}  // namespace startup
