/*
 * Turns database engine error numbers into Italian messages and throws them as exceptions. Raise
 * is the way in for the drivers: it has the text built from a constant table, puts the detail
 * where the "|" stands and throws an Error with number, source and description. ErrorText gives
 * the same text without a detail and tidies the gap that leaves. Numbers missing from the table
 * fall back to the runtime's own texts, then to a generic sentence. A separate list marks the
 * numbers that mean a lock held elsewhere. All shared data is constant, so calls don't depend on
 * each other.
 */
#include "platform/dao/sql/DaoError.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/vb/Ansi.h"

namespace dao {

namespace {

// One table row. The text is a string literal, so the pointers FindText hands out stay valid for
// the whole run.
struct ErrorEntry {
    int number;
    const char* text; // UTF-8 source text; "|" marks where the detail goes
};

// Kept in ascending order for the reader; the lookup doesn't depend on it. Use at most one "|" per
// text, since Compose fills just the first, and give each number one entry, since the first match
// wins.
constexpr std::array kErrorsUtf8{
    ErrorEntry{3000, "Errore riservato (|): non esiste alcun messaggio per questo errore."},
    ErrorEntry{3001, "Argomento non valido: |."},
    ErrorEntry{3003,
               "Impossibile avviare la transazione: ci sono già troppe transazioni nidificate."},
    ErrorEntry{3010, "La tabella '|' esiste già."},
    ErrorEntry{3012, "L'oggetto '|' esiste già."},
    ErrorEntry{3015, "'|' non è un indice di questa tabella."},
    ErrorEntry{3020, "Update o CancelUpdate senza AddNew o Edit."},
    ErrorEntry{3021, "Nessun record corrente."},
    ErrorEntry{
        3022, "Le modifiche richieste non sono state apportate perché creerebbero valori duplicati "
              "nell'indice, nella chiave primaria o nella relazione."},
    ErrorEntry{3024, "Impossibile trovare il file '|'."},
    ErrorEntry{3026, "Spazio su disco insufficiente: |."},
    ErrorEntry{3027, "Impossibile aggiornare. Il database o l'oggetto è di sola lettura."},
    ErrorEntry{3034, "Si è tentato di eseguire il commit o il rollback di una transazione senza "
                     "averla iniziata."},
    ErrorEntry{3035, "Risorse di sistema esaurite."},
    ErrorEntry{3044, "'|' non è un percorso valido."},
    ErrorEntry{3045, "Impossibile utilizzare '|'. Il file è già in uso."},
    ErrorEntry{3046, "Impossibile salvare. Il record è attualmente bloccato da un altro utente."},
    ErrorEntry{3058, "L'indice o la chiave primaria non può contenere un valore Null: |."},
    ErrorEntry{3061, "Parametri insufficienti. Previsto: |."},
    ErrorEntry{3065, "Impossibile eseguire una query di selezione."},
    ErrorEntry{3070,
               "Il motore di database non riconosce '|' come nome di campo o espressione valida."},
    ErrorEntry{3075, "Errore di sintassi nell'espressione: |."},
    ErrorEntry{3078, "Impossibile trovare la tabella o la query di input '|'."},
    ErrorEntry{3125, "'|' non è un nome valido."},
    ErrorEntry{3131, "Errore di sintassi nella clausola FROM: |."},
    ErrorEntry{3142, "Caratteri trovati dopo la fine dell'istruzione SQL: |."},
    ErrorEntry{3159, "Segnalibro non valido."},
    ErrorEntry{3163,
               "Il campo è troppo piccolo per la quantità di dati che si desidera aggiungere: |."},
    ErrorEntry{3164, "Impossibile aggiornare il campo '|'."},
    ErrorEntry{3167, "Il record è stato eliminato."},
    ErrorEntry{3170, "Impossibile trovare un ISAM installabile: |."},
    ErrorEntry{3186, "Impossibile salvare: il record è bloccato da un altro utente."},
    ErrorEntry{3187, "Impossibile leggere: il record è bloccato da un altro utente."},
    ErrorEntry{
        3188,
        "Impossibile aggiornare: il record è bloccato da un'altra sessione su questo computer."},
    ErrorEntry{3189, "La tabella '|' è bloccata in modo esclusivo da un altro utente."},
    ErrorEntry{3191, "Impossibile definire il campo '|' più di una volta."},
    ErrorEntry{3197,
               "I dati sono stati modificati da un altro utente dopo l'inizio della modifica."},
    ErrorEntry{3204, "Il database '|' esiste già."},
    ErrorEntry{
        3211,
        "Impossibile bloccare la tabella '|': è in uso da parte di un altro utente o processo."},
    ErrorEntry{3212, "Impossibile bloccare la tabella '|': è in uso da parte di un altro utente."},
    ErrorEntry{3218, "Impossibile aggiornare: il database è bloccato."},
    ErrorEntry{3219, "Operazione non valida."},
    ErrorEntry{3251, "Operazione non supportata per questo tipo di oggetto."},
    ErrorEntry{3259, "Tipo di dati del campo non valido: |."},
    ErrorEntry{3260, "Impossibile aggiornare: il database è bloccato da un altro utente."},
    ErrorEntry{3261, "La tabella '|' è bloccata in modo esclusivo da un altro utente."},
    ErrorEntry{3262, "Impossibile bloccare la tabella '|': è attualmente in uso."},
    ErrorEntry{3264, "Nessun campo definito: impossibile aggiungere l'oggetto."},
    ErrorEntry{3265, "Elemento non trovato nell'insieme: '|'."},
    ErrorEntry{3270, "Proprietà '|' non trovata."},
    ErrorEntry{3274, "La tabella esterna non è nel formato previsto: |."},
    ErrorEntry{3280, "Impossibile eliminare il campo '|': fa parte di uno o più indici."},
    ErrorEntry{3283, "La chiave primaria esiste già."},
    ErrorEntry{3284, "L'indice '|' esiste già."},
    ErrorEntry{3314, "Il campo '|' non può contenere un valore Null."},
    ErrorEntry{3315, "Il campo '|' non può essere una stringa di lunghezza zero."},
    ErrorEntry{3343, "Formato di database non riconosciuto: '|'."},
    ErrorEntry{3356, "Il file '|' è già aperto in modo esclusivo da un altro utente."},
    ErrorEntry{3367, "Impossibile aggiungere: nell'insieme esiste già un oggetto con questo nome."},
    ErrorEntry{3372, "Dimensione del campo non valida: |."},
    ErrorEntry{3384, "Impossibile sostituire la proprietà incorporata '|'."},
    ErrorEntry{3420, "Oggetto non valido o non più impostato."},
    ErrorEntry{3421, "Errore di conversione del tipo di dati: |."},
    ErrorEntry{3464, "Tipo di dati non corrispondente nell'espressione criterio: |."},
};

// These numbers concern records, tables or databases locked by someone else. Related ones such as
// 3045 (file in use) and 3356 (file opened exclusively) aren't listed, so IsBusyError answers
// false for them. A new lock error needs an entry both here and in the table above.
constexpr std::array kBusyNumbers{3046, 3186, 3187, 3188, 3189, 3211, 3212, 3218, 3260, 3261, 3262};

// A null result means the number has no text here and sends Compose to its fallback.
const char* FindText(int number) {
    for (const auto& entry : kErrorsUtf8)
        if (entry.number == number) return entry.text;
    return nullptr;
}

// `detail` must already be program (ANSI) text, because it is inserted unconverted into a message
// that is ANSI by then.
std::string Compose(int number, std::string_view detail) {
    const char* raw = FindText(number);
    if (!raw) {
        // Numbers outside the table may still be known to the runtime. If that has no text either,
        // 9999 would give "Errore 9999 del motore di database."
        std::string text = vb::ErrorText(number);
        if (text.empty()) text = "Errore " + std::to_string(number) + " del motore di database.";
        if (!detail.empty()) text += " (" + std::string(detail) + ")";
        return text;
    }
    // The table is UTF-8 like the source, while the rest of the program expects ANSI, so the text
    // is converted before anything is put in.
    std::string text = vb::Ansi(raw);
    const auto mark = text.find('|');
    if (mark != std::string::npos) {
        // The mark is found before the detail goes in and just one is replaced, so a "|" within a
        // file name stays as it is.
        text.replace(mark, 1, detail);
    } else if (!detail.empty()) {
        // Texts without a mark get the detail in brackets at the end. Raise(3027, "Database",
        // path) thus still names the file after "di sola lettura."
        text += " (" + std::string(detail) + ")";
    }
    return text;
}

} // namespace

std::string ErrorText(int number) {
    // With an empty detail the mark simply disappears: 3010 gives "La tabella '' esiste già." and
    // 3001 gives "Argomento non valido: ."
    std::string text = Compose(number, {});
    // Drop what a missing detail leaves: empty quotes, a colon before the stop.
    for (auto [hole, fill] :
         {std::pair<std::string_view, std::string_view>{" ''", ""}, {"''", ""}, {": .", "."}}) {
        // Searches from the start after each replacement. Every fill is shorter than its hole, so
        // the text shrinks each time and the loop ends.
        for (auto at = text.find(hole); at != std::string::npos; at = text.find(hole))
            text.replace(at, hole.size(), fill);
    }
    return text;
}

// Doesn't return. Callers count on that: OpenExternal has no return statement after its last
// Raise, and the TextSource methods go on as if the check had passed. `object` becomes the error's
// source, so "Database" is reported as "DAO.Database".
void Raise(int number, std::string_view object, std::string_view detail) {
    // Without a detail the tidied text is used, so no empty quotes reach the user.
    std::string description = detail.empty() ? ErrorText(number) : Compose(number, detail);
    throw Error(number, "DAO." + std::string(object), std::move(description));
}

// Tells a lock held by someone else from other failures by number alone; the message text plays no
// part.
bool IsBusyError(int number) {
    return std::find(kBusyNumbers.begin(), kBusyNumbers.end(), number) != kBusyNumbers.end();
}

} // namespace dao
