#include "platform/vb/Error.h"

#include "platform/vb/Ansi.h"

namespace vb {

static const char* ErrorTextUtf8(std::int32_t number) {
    switch (number) {
    case 3:
        return "Return senza GoSub";
    case 5:
        return "Chiamata di routine o argomento non validi";
    case 6:
        return "Overflow";
    case 7:
        return "Memoria esaurita";
    case 9:
        return "Indice non incluso nell'intervallo";
    case 11:
        return "Divisione per zero";
    case 13:
        return "Tipo non corrispondente";
    case 52:
        return "Nome o numero di file non valido";
    case 53:
        return "Impossibile trovare il file";
    case 54:
        return "Modalità del file non valida";
    case 55:
        return "File già aperto";
    case 57:
        return "Errore di I/O sulla periferica";
    case 58:
        return "File già esistente";
    case 61:
        return "Disco pieno";
    case 62:
        return "Input oltre la fine del file";
    case 67:
        return "Troppi file";
    case 68:
        return "Periferica non disponibile";
    case 70:
        return "Autorizzazione negata";
    case 71:
        return "Disco non pronto";
    case 74:
        return "Impossibile rinominare con un'unità differente";
    case 75:
        return "Errore di accesso al percorso o al file";
    case 76:
        return "Impossibile trovare il percorso";
    case 91:
        return "Variabile oggetto o variabile del blocco With non impostata";
    case 93:
        return "Stringa di modello non valida";
    case 94:
        return "Uso non valido di Null";
    case 424:
        return "Necessario oggetto";
    case 438:
        return "Proprietà o metodo non supportati dall'oggetto";
    case 457:
        return "Chiave già associata a un elemento dell'insieme";
    default:
        return "";
    }
}

std::string ErrorText(std::int32_t number) {
    return Ansi(ErrorTextUtf8(number));
}

void Raise(std::int32_t number, const std::string& source, const std::string& description) {
    std::string text = description.empty() ? ErrorText(number) : description;
    if (text.empty()) text = "Errore definito dall'applicazione o dall'oggetto";
    throw Error(number, source, text);
}

} // namespace vb
