#pragma once
// Where the suites find their files: the small fixtures made for this
// project (tests/data/<kind>/) and the example definition (examples/).

#include <string>

namespace kora::test {

// A fixture file: FixtureFile("dbf/CLIENTI.DBF").
std::string FixtureFile(const std::string& relative);
// A file of the example database definition: ExampleFile("CATALOGO.Fld").
std::string ExampleFile(const std::string& name);
// The whole content of a file, bytes as they are ("" when it cannot be read).
std::string ReadBytes(const std::string& path);
// Writes the file afresh with exactly these bytes.
void WriteBytes(const std::string& path, const std::string& bytes);

} // namespace kora::test
