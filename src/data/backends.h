#pragma once
// Factories of the real back ends; the translator (connection_string.h)
// chooses one from the logical connection string.

#include <memory>

#include "data/connection.h"

namespace data {

std::unique_ptr<Backend> makeSqliteBackend();
std::unique_ptr<Backend> makeOdbcBackend();

}  // namespace data
