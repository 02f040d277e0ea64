#pragma once
// One database option: an archive view that the open database offers in a
// record window or a list window, read from the database's option text.

#include <cstdint>
#include <string>
#include <vector>

namespace kora::shell {

// Function-key hot key "SHIFT+F5", "CTRL+F2", "F12": key code 111 + n and
// the modifier bits 1 SHIFT, 2 CTRL, 4 ALT; any other key gives code 0.
struct HotKey {
    int KeyCode = 0;
    int Shift = 0;
};
HotKey ParseHotKey(const std::string& text);

class MenuItem {
public:
    MenuItem() : m_indexes(2), m_indexNames(2) {}

    int Index = 0;
    std::string Caption;
    std::string ShortKey;
    int KeyCode = 0;
    int Shift = 0;
    int FrmType = 0;
    std::string MenuName;
    bool NoEmpty = false, NoDelete = false, NoEditable = false, NoInser = false, NoMask = false,
         NOKTABLE = false;
    bool Totals = false;
    std::string PrintFile, PrinterName;
    std::string Origine;
    int tipo = 1;
    bool NoVisible = false;
    bool MainTable = false;
    bool Authority = false, NoPurge = false;
    std::string Noverum;
    bool CopyFields = false, IsPosse = false, Isbd = false, Merge = false, IsQuery = false,
         Libri = false, Utenti = false, Acquisti = false;

    // Index slots from 0; a slot that does not exist reads empty.
    std::string Indexes(int i) const;
    void SetIndexes(int i, const std::string& text);
    std::string IndexNames(int i) const;
    void SetIndexNames(int i, const std::string& text);
    int IndexCount() const { return static_cast<int>(m_indexes.size()); }
    const std::string& Name() const { return Origine; }

private:
    std::vector<std::string> m_indexes;
    std::vector<std::string> m_indexNames;
};

} // namespace kora::shell
