#pragma once
// SQL text of the schema (SQLite dialect).

namespace demodb {

const char* mainSchemaSql();   // tables and views of the main database
const char* mainIndexSql();    // indexes, created after the bulk load
const char* statsSchemaSql();  // the statistics database

}  // namespace demodb
