#pragma once
// The codes of the circulation as the movements store them and the desk and
// outside programs exchange them: a movement's state, the two classes of a
// request, and the refusing value of the authorisation switches.

namespace kora::circ {

// A movement's state (M_FLAG); MovementStatusName gives their names.
inline constexpr const char* Riconsegnato = "0";
inline constexpr const char* RichiestoLettura = "1";
inline constexpr const char* RichiestoPrestito = "2";
inline constexpr const char* InLettura = "3";
inline constexpr const char* InPrestito = "4";
inline constexpr const char* InDeposito = "5";
inline constexpr const char* DaRicomprare = "6";
inline constexpr const char* PrenotatoLettura = "7";
inline constexpr const char* PrenotatoPrestito = "8";
inline constexpr const char* Annullato = "9";

// The class of a request: reading on the premises, or loan.
inline constexpr const char* ClasseLettura = "1";
inline constexpr const char* ClassePrestito = "2";

// An authorisation switch of a card or an item that refuses.
inline constexpr const char* Negato = "N";

} // namespace kora::circ
