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
/* The members of `Loans`, in slot order (the interface `_Loans` after the
 * seven IUnknown and IDispatch methods). Call each by its name with the
 * kind of the "kind" column; give the arguments in the order shown, each
 * by reference. Kinds of argument:
 *   text    LENDWORK_VT_STRING (a number is also taken as its text)
 *   int16   LENDWORK_VT_INTEGER or LENDWORK_VT_LONG or a numeric text,
 *           -32768..32767, else error 6 (overflow)
 *   int32   the same, -2147483648..2147483647
 *   flag    LENDWORK_VT_BOOLEAN (or a number: 0 False, other True)
 *   value   any of the above; a date as LENDWORK_VT_DATE or a date text
 *   [x]     optional: leave it out at the end, or pass LENDWORK_VT_ERROR
 *           with LENDWORK_PARAM_NOT_FOUND
 *   >x<     written back: read it from the argument after the call
 * Handle is a context handle (text). Every member that takes one finds
 * the context or makes it, and writes the handle back (an empty Handle
 * comes back with the new one). A text that names no context yet makes a
 * new context under that very text; InitLoans with no ID answers a new
 * handle, the decimal text of a tick count.
 * Results: "tagged" is the engine's answer text: an action word ("OK",
 * "STOP", "UTEMISSING", "ASKINV", ...), then "#TAG#value" pairs, each
 * value closed by "#": "OK#MSG##COD#00000001#". A refusal is an answer
 * with its message in MSG, never an error; errors are configuration or
 * database failures (32000 and the like) and bad arguments (13, 450, 6).
 * "-1/0" is an int16 result: -1 True, 0 False.
 *
 *  # member          kind    arguments                                   result
 *  1 ErrNumber       get                                                 int16
 *  2 ErrNumber       let     value int16
 *  3 ErrDescription  get                                                 text
 *  4 ErrDescription  let     value text
 *  5 ErrSource       get                                                 text
 *  6 ErrSource       let     value text
 *    (1 to 6: free data members of the object, for the client's own use)
 *  7 qObj            get                                                 object
 *  8 qObj            let     value object (LENDWORK_VT_OBJECT)
 *  9 qObj            set     value object: the client's catalogue object
 * 10 ShowUser        method  >Handle<, Cod text: fills the patron's lines
 * 11 Posse           let     >Handle<, NUM int16, value text: the holdings
 *                            text (CR LF lines), then line NUM current
 * 12 EndLoans        method  >Handle<: ends the context; Handle comes back
 *                            "" (an unknown one stays as it was)
 * 13 ClearLoans      method  >Handle<: forgets the context's request
 * 14 LastError       method  >Number< int16 (int32 when larger),
 *                            >Description< text, >Source< text: the last
 *                            saved error
 * 15 SaveQLibri      method  >Handle<, Totals int16, UpDateFlag int16,
 *                            [IsInternal flag]: the copy's loan-book row
 * 16 SetPrenoD       method  >Handle<, [Immediate flag], [NoFind flag],
 *                            [Unk int32]: reservation delivery     tagged
 * 17 GetFrm          method  Handle: makes its desk window the current one
 * 18 GetSale         method  >Handle<: the reading rooms           text
 * 19 GetColls        method  >Handle<, Index int16: collocations   text
 * 20 ReadPGen        method  re-reads the general loan parameters  int16 0
 * 21 SearchQLibri    method  >Handle<, GesKey text: -1 when the
 *                            provisional books hold nothing for it -1/0
 * 22 InitLoans       method  [ID text]: finds or makes a context   Handle
 * 23 ShortDispo      method  >Handle<, [Bid text], [GesKey text]   text
 * 24 ShutDown        method  releases the object's contexts, windows,
 *                            and the database it opened itself
 * 25 TestUteCod      method  >Handle<, [Cod text], [Password text]:
 *                            identifies the patron; without a Password
 *                            only the card is checked, a Password given
 *                            must match                            tagged
 *                            (MAXANNI UTENOME MSG COD UTEATTE)
 * 26 TestDispo       method  >Handle<: availability of the copy    tagged
 * 27 TestPausa       method  >Handle<: the room's break times      tagged
 * 28 TestCodBib      method  >Handle<: the owning library          tagged
 * 29 TestColl        method  >Handle<, Coll text, >Inv< text: -1 when the
 *                            collocation gives no inventory; Inv receives
 *                            the inventory it gives                -1/0
 * 30 TestInv         method  >Handle<, Inve text: -1 when the inventory
 *                            number is not found                   -1/0
 * 31 PartsInv        method  the inventory number's parts: one line each,
 *                            label TAB default TAB length TAB type CR LF
 *                                                                  text
 * 32 FormatInv       method  >BufInv<: the parts (LENDWORK_VT_STRING_ARRAY,
 *                            or one text with the parts separated by TAB);
 *                            they come back formatted            the number
 * 33 TestSegna       method  >Handle<, [Coll text], [Inv text],
 *                            [>NoRigid< flag], [CollBib text]: shelf mark,
 *                            room and rules of the copy            tagged
 * 34 TestDatiRic     method  >Handle<, [BufInfo text: stored as DatiRic
 *                            first]: the request's data            tagged
 * 35 TestMaxNumRic   method  >Handle<, [>PrenoObb< flag],
 *                            [>Permissive< int16]: the count limits tagged
 * 36 UpDateTotals    method  >Handle<, Bib text, Cod text, Tipo text
 *                            ("3" reading, "4" loan; others change
 *                            nothing), [DatePre value: today],
 *                            [TotPre value: 1], [TotSoll value: 0]: adds
 *                            to the patron's and the library's totals; a
 *                            count or a total beyond int32 is error 6
 * 37 VisNre          method  >Handle<, Bid text, PosseBuf text: the
 *                            record's availability lines           text
 * 38 CommitRequest   method  >Handle<, TipoAction int16 (5 reading, 6 loan,
 *                            7 deposit): writes the request        tagged
 * 39 MovOpera        method  >Handle<, TipoAction int16, Unk int32,
 *                            [Permissive int16]: acts on the movement Unk
 *                            loaded by ReadMovim (1 delivery, 5 delivery
 *                            for reading, 6 on loan, 2 return, 3
 *                            cancellation, 4 renewal, 7 deposit, 8 out of
 *                            deposit, 10 restore, 12 to be bought again,
 *                            15 changes)                           tagged
 * 40 StpScheda       method  >Handle<: prints the request slip     -1/0
 * 41 ReadMovim       method  >Handle<, Unk int32: loads a movement tagged
 * 42 SetPrenoA       method  >Handle<, Unk int32, [MyAction int16],
 *                            [Var value]: reservation notice       tagged
 * 43 CtrlPreno       method  >Handle<: reservation control
 * 44 Sollecita       method  >Handle<, Unk int32, [MySet text],
 *                            [MyAction int16], [Var value]: overdue
 *                            reminder                              tagged
 * 45 PrintSche       method  >Handle<, Unk int32, [MySet text],
 *                            [MyAction int16]: reprints slips      tagged
 * 46 OpenDatabase    method  [Nome text: the database file], [OnlyParms
 *                            flag], [Exclusive flag]: opens the database;
 *                            with OnlyParms only the loan parameters, and
 *                            the loan sets wait for OpenUser, OpenMovim
 *                            and OpenTables
 * 47 OpenUser        method  opens the patron set
 * 48 OpenMovim       method  opens the movement set
 * 49 OpenTables      method  opens the other loan sets
 * 50 GestBuffer      get     >Handle<: the holdings text           text
 * 51 LoanOption      get     >Handle<: the desk operation          text
 * 52 LoanOption      let     >Handle<, value text ("LOAN0".."LOAN17")
 * 53 PosseBuf        method  >Handle<, NUM int16: line NUM of the holdings
 *                            text becomes current (0 empties it)
 * 54 LoanExecute     method  >Handle<, InfoBuf text, PosseOcc int16: the
 *                            request desk, modal                   int16 0
 * 55 LoanShow        method  >Handle<, [Loan_Option text], [Loan_Caption
 *                            text]: a desk window for one operation, modal;
 *                            "LOAN15" is the password change (-1 when not
 *                            changed)                              int16
 * 56 LoanClose       method  Handle: forgets the context's desk window
 * 57 GestBuffer      let     >Handle<, value text
 * 58 DatiRic         get     >Handle<: the request data            text
 * 59 DatiRic         let     >Handle<, value text: "#COD#..#TIPO#..#NAT#..
 *                            #TIT#..#COLL#..#INV#..#" CR LF, then up to
 *                            three serial issues (year TAB volume TAB day)
 * 60 Vars            get     >Handle<, VarName text: a named variable of
 *                            the context ("INV", "UTEMISSING", ...) value
 * 61 NumPartsInv     method  the number of inventory parts (error 9 before
 *                            the loan sets were opened)            int16
 * 62 Vars            let     >Handle<, VarName text, value value
 * 63 Test            method  nothing for an outside client
 *
 * Order of calls: create the object; optionally set qObj; OpenDatabase;
 * per request InitLoans, the checks and the movements with its handle,
 * EndLoans; at the end ShutDown and Release (the last Release alone also
 * shuts the object down). */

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
