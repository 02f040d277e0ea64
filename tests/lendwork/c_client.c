/* A C program drives the loans component as an outside client: it
 * registers the library, finds it by its ProgID, lends a copy through the
 * members and checks the movement row; bad calls get automation errors.
 *     c_client <liblendwork.so> <libwaitobj.so> <CATALOGO.MDB> */
#include "lendwork/lendwork.h"

#include <ctype.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static int failures = 0;

#define CHECK(cond, what)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "FALLITO: %s (riga %d)\n", what, __LINE__);                            \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

static LendworkLoans* loans;

static LendworkVariant Text(const char* text) {
    LendworkVariant v;
    memset(&v, 0, sizeof v);
    v.type = LENDWORK_VT_STRING;
    v.text = (char*)text;
    return v;
}

static LendworkVariant Long(long value) {
    LendworkVariant v;
    memset(&v, 0, sizeof v);
    v.type = LENDWORK_VT_LONG;
    v.integer = value;
    return v;
}

/* One call; the result's text (kept in buffer) and the error number. */
static int32_t Call(const char* member, int32_t kind, LendworkVariant* args, int count,
                    char* buffer, size_t size, int32_t* number) {
    LendworkVariant result;
    LendworkError error;
    int32_t hr = loans->vtbl->Invoke(loans, member, kind, args, count, &result, &error);
    if (buffer) buffer[0] = 0;
    if (number) *number = hr == LENDWORK_S_OK ? 0 : error.number;
    if (hr == LENDWORK_S_OK) {
        if (buffer && result.type == LENDWORK_VT_STRING) snprintf(buffer, size, "%s", result.text);
        if (buffer && (result.type == LENDWORK_VT_INTEGER || result.type == LENDWORK_VT_LONG))
            snprintf(buffer, size, "%lld", (long long)result.integer);
        loans->vtbl->ClearVariant(&result);
    } else {
        if (buffer) snprintf(buffer, size, "%s", error.description ? error.description : "");
        loans->vtbl->ClearError(&error);
    }
    return hr;
}

static int StartsWith(const char* text, const char* start) {
    return strncmp(text, start, strlen(start)) == 0;
}

static int JetText(void* unused, int n1, const void* a, int n2, const void* b) {
    (void)unused;
    int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        int x = toupper(((const unsigned char*)a)[i]), y = toupper(((const unsigned char*)b)[i]);
        if (x != y) return x - y;
    }
    return n1 - n2;
}

/* The flag of the copy's newest movement, "" when it has none. */
static void MovementFlag(const char* mdb, const char* inv, char* flag, size_t size) {
    sqlite3* db = NULL;
    sqlite3_stmt* st = NULL;
    flag[0] = 0;
    if (sqlite3_open_v2(mdb, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) return;
    sqlite3_create_collation(db, "JETTEXT", SQLITE_UTF8, NULL, JetText);
    if (sqlite3_prepare_v2(db, "SELECT M_FLAG FROM Q_MOVIM WHERE M_NINVENT=? ORDER BY UNK DESC", -1,
                           &st, NULL) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, inv, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            snprintf(flag, size, "%s", (const char*)sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

/* The library of a ProgID in the registration file. */
static int Registered(const char* progid, char* library, size_t size) {
    char path[4096], line[4096];
    int inside = 0;
    snprintf(path, sizeof path, "%s/progids.ini", getenv("KORA62_WINDIR"));
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    library[0] = 0;
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = 0;
        if (line[0] == '[') {
            char* end = strchr(line, ']');
            if (end) *end = 0;
            inside = strcasecmp(line + 1, progid) == 0;
        } else if (inside && strncasecmp(line, "Library=", 8) == 0 && !library[0]) {
            snprintf(library, size, "%s", line + 8);
        }
    }
    fclose(f);
    return library[0] != 0;
}

static int Register(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return -1;
    int32_t (*reg)(void) = (int32_t(*)(void))dlsym(lib, "DllRegisterServer");
    return reg ? reg() : -1;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* mdb = argv[3];
    CHECK(Register(argv[2]) == 0, "registrazione di WaitObj.Wait");
    CHECK(Register(argv[1]) == 0, "registrazione del componente");
    char library[4096];
    if (!Registered(LENDWORK_PROGID, library, sizeof library)) {
        fprintf(stderr, "FALLITO: ProgID non registrato\n");
        return 1;
    }
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    CHECK(lib != NULL, "caricamento della libreria registrata");
    if (!lib) return 1;
    int32_t (*getClass)(const char*, const char*, void**) =
        (int32_t(*)(const char*, const char*, void**))dlsym(lib, "DllGetClassObject");
    int32_t (*canUnload)(void) = (int32_t(*)(void))dlsym(lib, "DllCanUnloadNow");
    CHECK(dlsym(lib, "KoraCreateObject") == NULL, "soltanto i quattro punti d'ingresso");
    LendworkClassFactory* factory = NULL;
    CHECK(getClass(LENDWORK_PROGID, LENDWORK_IID_CLASSFACTORY, (void**)&factory) == 0,
          "fabbrica per ProgID");
    if (!factory) return 1;
    LendworkError error;
    CHECK(factory->vtbl->CreateInstance(factory, LENDWORK_IID_LOANS, &loans, &error) == 0,
          "creazione di Loans");
    if (!loans) return 1;
    CHECK(canUnload() == LENDWORK_S_FALSE, "libreria trattenuta dall'oggetto");

    char answer[4096], h[256];
    int32_t number = 0;
    LendworkVariant open[] = {Text(mdb)};
    CHECK(Call("OpenDatabase", LENDWORK_METHOD, open, 1, answer, sizeof answer, &number) == 0,
          "apertura del database");
    CHECK(Call("InitLoans", LENDWORK_METHOD, NULL, 0, h, sizeof h, &number) == 0 && h[0],
          "contesto nuovo");
    {
        LendworkVariant a[] = {Text(h), Text("LOAN2")};
        CHECK(Call("LoanOption", LENDWORK_PROPERTYLET, a, 2, NULL, 0, &number) == 0,
              "operazione del banco");
    }
    {
        LendworkVariant a[] = {Text(h), Text("00000001"), Text("rosa")};
        Call("TestUteCod", LENDWORK_METHOD, a, 3, answer, sizeof answer, &number);
        CHECK(StartsWith(answer, "OK#"), "utente riconosciuto");
    }
    {
        LendworkVariant a[] = {Text(h), Text("#COD#00000001#TIPO#2#NAT#M#TIT#Storia della citta"
                                             "#COLL#A.1.2#INV#INV000002#\r\n")};
        CHECK(Call("DatiRic", LENDWORK_PROPERTYLET, a, 2, NULL, 0, &number) == 0, "dati");
    }
    const char* checks[] = {"TestDatiRic", "TestDispo"};
    for (int i = 0; i < 2; ++i) {
        LendworkVariant a[] = {Text(h)};
        Call(checks[i], LENDWORK_METHOD, a, 1, answer, sizeof answer, &number);
        CHECK(StartsWith(answer, "OK#"), checks[i]);
    }
    {
        LendworkVariant a[] = {Text(h), Long(6)};
        Call("CommitRequest", LENDWORK_METHOD, a, 2, answer, sizeof answer, &number);
        CHECK(StartsWith(answer, "OK#"), "prestito registrato");
    }
    char flag[16];
    MovementFlag(mdb, "INV000002", flag, sizeof flag);
    CHECK(strcmp(flag, "4") == 0, "copia in prestito nel database");

    /* Bad calls: an automation error each, and the object goes on. */
    {
        LendworkVariant a[] = {Text(h)};
        CHECK(Call("Presta", LENDWORK_METHOD, a, 1, answer, sizeof answer, &number) ==
                      LENDWORK_E_MEMBERNOTFOUND &&
                  number == 438,
              "membro sconosciuto");
    }
    {
        LendworkVariant a[] = {Text(h), Text("sei")};
        CHECK(Call("CommitRequest", LENDWORK_METHOD, a, 2, answer, sizeof answer, &number) ==
                      LENDWORK_E_TYPEMISMATCH &&
                  number == 13,
              "argomento del tipo sbagliato");
    }
    /* The client names its contexts: a text not known yet makes one. */
    {
        LendworkVariant a[] = {Text("CLIENTE-7")};
        CHECK(Call("InitLoans", LENDWORK_METHOD, a, 1, answer, sizeof answer, &number) == 0 &&
                  strcmp(answer, "CLIENTE-7") == 0,
              "contesto col nome del client");
    }
    {
        LendworkVariant a[] = {Text("cliente-7"), Text("00000004")};
        Call("TestUteCod", LENDWORK_METHOD, a, 2, answer, sizeof answer, &number);
        CHECK(StartsWith(answer, "OK#") && strstr(answer, "#UTENOME#Neri Paolo#"),
              "utente riconosciuto dalla tessera");
    }
    CHECK(Call("InitLoans", LENDWORK_METHOD, NULL, 0, answer, sizeof answer, &number) == 0,
          "oggetto ancora utilizzabile");
    CHECK(loans->vtbl->Release(loans) == 0, "ultimo riferimento");
    CHECK(Call("InitLoans", LENDWORK_METHOD, NULL, 0, answer, sizeof answer, &number) ==
              LENDWORK_E_DISCONNECTED,
          "chiamata dopo il rilascio");
    CHECK(canUnload() == LENDWORK_S_OK, "libreria scaricabile");
    if (failures == 0) printf("OK c_client\n");
    return failures == 0 ? 0 : 1;
}
