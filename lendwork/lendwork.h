/* liblendwork.so: the loans component for outside programs, with a C
 * interface that any language can load (C, C++, Python ctypes, ...).
 *
 * 1. Find the library of the ProgID "lendwork.loans" in the registration
 *    file "progids.ini" of the Windows folder ($KORA62_WINDIR): its section
 *    names the Library and the CLSID. DllRegisterServer writes the entry,
 *    DllUnregisterServer removes it.
 * 2. DllGetClassObject(CLSID or ProgID, LENDWORK_IID_CLASSFACTORY, &factory).
 * 3. factory->vtbl->CreateInstance(factory, LENDWORK_IID_LOANS, &loans, &error)
 *    makes a `Loans` object (reference count 1); Release it when done.
 * 4. loans->vtbl->Invoke(loans, "Member", kind, args, count, &result, &error)
 *    calls a member by name (without regard to case). Arguments come in the
 *    member's order, each by reference: the component may write a new value
 *    back into an argument (it marks it `owned`). Free every owned value of
 *    the arguments and of the result with ClearVariant, and the texts of an
 *    error with ClearError. A missing optional argument is type
 *    LENDWORK_VT_ERROR with the code LENDWORK_PARAM_NOT_FOUND (or simply
 *    left out at the end).
 * Texts are UTF-8. Every call comes from the thread that created the object.
 * Failures answer a negative code; with an error record given, it receives
 * the program's error number, source chain and Italian text. */
#ifndef LENDWORK_H
#define LENDWORK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LENDWORK_PROGID "lendwork.loans"
#define LENDWORK_CLSID "{5C0F7B8E-2D4A-4E61-9B3F-7A1D6C2E8F40}"
#define LENDWORK_IID_LOANS "{9E3A1C57-64B2-4F8D-A0C9-2B7E5D1F3A86}"
#define LENDWORK_LIBID "{1B8D4F26-7C3E-4A95-8E0B-6F2A9C4D7E13}"
#define LENDWORK_IID_CLASSFACTORY "{00000001-0000-0000-C000-000000000046}"
#define LENDWORK_IID_UNKNOWN "{00000000-0000-0000-C000-000000000046}"

/* Answers. */
#define LENDWORK_S_OK 0
#define LENDWORK_S_FALSE 1
#define LENDWORK_E_FAIL ((int32_t)0x80004005)
#define LENDWORK_E_INVALIDARG ((int32_t)0x80070057)
#define LENDWORK_E_NOINTERFACE ((int32_t)0x80004002)
#define LENDWORK_E_POINTER ((int32_t)0x80004003)
#define LENDWORK_E_CLASSNOTAVAILABLE ((int32_t)0x80040111)
#define LENDWORK_E_SELFREG_CLASS ((int32_t)0x80040201)
#define LENDWORK_E_MEMBERNOTFOUND ((int32_t)0x80020003)
#define LENDWORK_E_TYPEMISMATCH ((int32_t)0x80020005)
#define LENDWORK_E_EXCEPTION ((int32_t)0x80020009)
#define LENDWORK_E_BADPARAMCOUNT ((int32_t)0x8002000E)
#define LENDWORK_E_DISCONNECTED ((int32_t)0x80010108)
#define LENDWORK_E_WRONG_THREAD ((int32_t)0x8001010E)
#define LENDWORK_PARAM_NOT_FOUND ((int32_t)0x80020004)

/* Kinds of a member call. */
#define LENDWORK_METHOD 1
#define LENDWORK_PROPERTYGET 2
#define LENDWORK_PROPERTYLET 4
#define LENDWORK_PROPERTYSET 8

/* Value types (the automation numbers). */
#define LENDWORK_VT_EMPTY 0
#define LENDWORK_VT_NULL 1
#define LENDWORK_VT_INTEGER 2         /* 16-bit, in `integer` */
#define LENDWORK_VT_LONG 3            /* 32-bit, in `integer` */
#define LENDWORK_VT_DOUBLE 5          /* in `number` */
#define LENDWORK_VT_DATE 7            /* days since 30/12/1899, in `number` */
#define LENDWORK_VT_STRING 8          /* UTF-8 in `text` */
#define LENDWORK_VT_OBJECT 9          /* a LendworkLoans* (or NULL for Nothing) in `object` */
#define LENDWORK_VT_ERROR 10          /* code in `integer`; LENDWORK_PARAM_NOT_FOUND = missing */
#define LENDWORK_VT_BOOLEAN 11        /* -1 True, 0 False, in `integer` */
#define LENDWORK_VT_STRING_ARRAY 8200 /* `count` UTF-8 texts in `texts` */

typedef struct LendworkVariant {
    int32_t type;
    int32_t owned; /* non-zero: the component allocated it; free with ClearVariant */
    int64_t integer;
    double number;
    char* text;
    char** texts;
    int32_t count;
    void* object;
} LendworkVariant;

typedef struct LendworkError {
    int32_t number;    /* the program's error number, e.g. 32000 */
    char* source;      /* the procedure chain, e.g. "InitLoans;OpenDataBase" */
    char* description; /* the Italian text */
} LendworkError;

typedef struct LendworkLoans LendworkLoans;
typedef struct LendworkLoansVtbl {
    uint32_t (*AddRef)(LendworkLoans* self);
    uint32_t (*Release)(LendworkLoans* self);
    int32_t (*Invoke)(LendworkLoans* self, const char* member, int32_t kind, LendworkVariant* args,
                      int32_t count, LendworkVariant* result, LendworkError* error);
    void (*ClearVariant)(LendworkVariant* value);
    void (*ClearError)(LendworkError* error);
} LendworkLoansVtbl;
struct LendworkLoans {
    const LendworkLoansVtbl* vtbl;
};

typedef struct LendworkClassFactory LendworkClassFactory;
typedef struct LendworkClassFactoryVtbl {
    uint32_t (*AddRef)(LendworkClassFactory* self);
    uint32_t (*Release)(LendworkClassFactory* self);
    /* iid: LENDWORK_IID_LOANS, LENDWORK_IID_UNKNOWN or NULL. */
    int32_t (*CreateInstance)(LendworkClassFactory* self, const char* iid, LendworkLoans** out,
                              LendworkError* error);
    /* lock non-zero keeps the library loaded, zero lets it go again. */
    int32_t (*LockServer)(LendworkClassFactory* self, int32_t lock);
} LendworkClassFactoryVtbl;
struct LendworkClassFactory {
    const LendworkClassFactoryVtbl* vtbl;
};

/* The library's four entry points. */
int32_t DllGetClassObject(const char* clsid, const char* iid, void** factory);
int32_t DllCanUnloadNow(void); /* LENDWORK_S_OK when no object and no lock is left */
int32_t DllRegisterServer(void);
int32_t DllUnregisterServer(void);

#ifdef __cplusplus
}
#endif

#endif
