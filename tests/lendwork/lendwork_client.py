"""An outside program's view of liblendwork.so through ctypes: the library
found by its ProgID in the registration file, its class factory, the
`Loans` objects' reference counts and their by-name calls with the C
Variant of lendwork.h."""

import ctypes
import os

PROGID = "lendwork.loans"
IID_CLASSFACTORY = b"{00000001-0000-0000-C000-000000000046}"
IID_LOANS = b"{9E3A1C57-64B2-4F8D-A0C9-2B7E5D1F3A86}"

METHOD, GET, LET, SET = 1, 2, 4, 8
VT_EMPTY, VT_NULL, VT_INTEGER, VT_LONG, VT_DOUBLE = 0, 1, 2, 3, 5
VT_DATE, VT_STRING, VT_OBJECT, VT_ERROR, VT_BOOLEAN = 7, 8, 9, 10, 11
VT_STRING_ARRAY = 8200
PARAM_NOT_FOUND = -2147352572  # 0x80020004

E_MEMBERNOTFOUND = -2147352573
E_TYPEMISMATCH = -2147352571
E_EXCEPTION = -2147352567
E_BADPARAMCOUNT = -2147352562
E_POINTER = -2147467261
E_DISCONNECTED = -2147417848
E_CLASSNOTAVAILABLE = -2147221231
E_FAIL = -2147467259
E_WRONG_THREAD = -2147417842


class Variant(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int32), ("owned", ctypes.c_int32),
                ("integer", ctypes.c_int64), ("number", ctypes.c_double),
                ("text", ctypes.c_void_p), ("texts", ctypes.POINTER(ctypes.c_void_p)),
                ("count", ctypes.c_int32), ("object", ctypes.c_void_p)]


class Error(ctypes.Structure):
    _fields_ = [("number", ctypes.c_int32), ("source", ctypes.c_void_p),
                ("description", ctypes.c_void_p)]


class Loans(ctypes.Structure):
    pass


class Factory(ctypes.Structure):
    pass


LoansP = ctypes.POINTER(Loans)
FactoryP = ctypes.POINTER(Factory)


class LoansVtbl(ctypes.Structure):
    _fields_ = [
        ("AddRef", ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)),
        ("Release", ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)),
        ("Invoke", ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_char_p,
                                    ctypes.c_int32, ctypes.POINTER(Variant), ctypes.c_int32,
                                    ctypes.POINTER(Variant), ctypes.POINTER(Error))),
        ("ClearVariant", ctypes.CFUNCTYPE(None, ctypes.POINTER(Variant))),
        ("ClearError", ctypes.CFUNCTYPE(None, ctypes.POINTER(Error))),
    ]


class FactoryVtbl(ctypes.Structure):
    _fields_ = [
        ("AddRef", ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)),
        ("Release", ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)),
        ("CreateInstance", ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_char_p,
                                            ctypes.POINTER(ctypes.c_void_p),
                                            ctypes.POINTER(Error))),
        ("LockServer", ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32)),
    ]


Loans._fields_ = [("vtbl", ctypes.POINTER(LoansVtbl))]
Factory._fields_ = [("vtbl", ctypes.POINTER(FactoryVtbl))]


class Missing:
    """An optional argument left out."""


class Null:
    """The Null value."""


class Nothing:
    """The object reference that names no object."""


class AutomationError(Exception):
    def __init__(self, code, number, source, description):
        super().__init__("%s (%d) %s [%s]" % (hex(code & 0xFFFFFFFF), number, description, source))
        self.code = code
        self.number = number
        self.source = source
        self.description = description


def _text(pointer):
    return ctypes.string_at(pointer).decode("utf-8") if pointer else ""


def registration_entry(progid):
    """The keys of a ProgID's section in the registration file, looked up
    without regard to case as Windows does."""
    path = os.path.join(os.environ["KORA62_WINDIR"], "progids.ini")
    entry, inside = {}, False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                inside = line[1:line.find("]")].strip().lower() == progid.lower()
                continue
            if inside and "=" in line:
                key, value = line.split("=", 1)
                entry.setdefault(key.strip().lower(), value.strip())
    return entry


def register(library_path):
    """What an installer does: the library registers itself."""
    lib = ctypes.CDLL(library_path)
    lib.DllRegisterServer.restype = ctypes.c_int32
    return lib.DllRegisterServer()


class Component:
    """The component loaded the way an outside program loads it."""

    def __init__(self, progid=PROGID):
        entry = registration_entry(progid)
        if "library" not in entry:
            raise AutomationError(E_CLASSNOTAVAILABLE, 429, progid, "ProgID non registrato")
        self.lib = ctypes.CDLL(entry["library"])
        self.lib.DllGetClassObject.restype = ctypes.c_int32
        self.lib.DllGetClassObject.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                               ctypes.POINTER(ctypes.c_void_p)]
        self.lib.DllCanUnloadNow.restype = ctypes.c_int32
        self.clsid = entry.get("clsid", "").encode()
        factory = ctypes.c_void_p()
        hr = self.lib.DllGetClassObject(self.clsid, IID_CLASSFACTORY, ctypes.byref(factory))
        if hr != 0:
            raise AutomationError(hr, 429, progid, "DllGetClassObject")
        self.factory = ctypes.cast(factory, FactoryP)

    def create(self):
        out = ctypes.c_void_p()
        err = Error()
        hr = self.factory.contents.vtbl.contents.CreateInstance(
            ctypes.cast(self.factory, ctypes.c_void_p), IID_LOANS, ctypes.byref(out),
            ctypes.byref(err))
        if hr != 0:
            raise AutomationError(hr, err.number, _text(err.source), _text(err.description))
        return LoansObject(out.value)

    def can_unload(self):
        return self.lib.DllCanUnloadNow() == 0


class LoansObject:
    def __init__(self, address):
        self.address = address
        self.vtbl = ctypes.cast(address, LoansP).contents.vtbl.contents

    def add_ref(self):
        return self.vtbl.AddRef(self.address)

    def release(self):
        return self.vtbl.Release(self.address)

    def invoke_on(self, address, member, kind, *values):
        """One call; answers (result, arguments as the call left them)."""
        count = len(values)
        args = (Variant * max(count, 1))()
        keep = []
        for i, v in enumerate(values):
            a = args[i]
            if v is Missing:
                a.type, a.integer = VT_ERROR, PARAM_NOT_FOUND
            elif v is Null:
                a.type = VT_NULL
            elif v is Nothing:
                a.type, a.object = VT_OBJECT, None
            elif isinstance(v, LoansObject):
                a.type, a.object = VT_OBJECT, v.address
            elif isinstance(v, bool):
                a.type, a.integer = VT_BOOLEAN, -1 if v else 0
            elif isinstance(v, int):
                a.type, a.integer = VT_LONG, v
            elif isinstance(v, float):
                a.type, a.number = VT_DOUBLE, v
            elif isinstance(v, (list, tuple)):
                texts = (ctypes.c_void_p * len(v))()
                for j, t in enumerate(v):
                    b = ctypes.create_string_buffer(t.encode("utf-8"))
                    keep.append(b)
                    texts[j] = ctypes.cast(b, ctypes.c_void_p)
                keep.append(texts)
                a.type, a.texts, a.count = VT_STRING_ARRAY, texts, len(v)
            else:
                b = ctypes.create_string_buffer(str(v).encode("utf-8"))
                keep.append(b)
                a.type, a.text = VT_STRING, ctypes.cast(b, ctypes.c_void_p)
        result, err = Variant(), Error()
        hr = self.vtbl.Invoke(address, member.encode("utf-8"), kind, args, count,
                              ctypes.byref(result), ctypes.byref(err))
        if hr != 0:
            error = AutomationError(hr, err.number, _text(err.source), _text(err.description))
            self.vtbl.ClearError(ctypes.byref(err))
            raise error
        out = [self._value(args[i]) for i in range(count)]
        for i in range(count):
            if args[i].owned:
                self.vtbl.ClearVariant(ctypes.byref(args[i]))
        answer = self._value(result)
        self.vtbl.ClearVariant(ctypes.byref(result))
        return answer, out

    def invoke(self, member, kind, *values):
        return self.invoke_on(self.address, member, kind, *values)

    def call(self, member, *values):
        return self.invoke(member, METHOD, *values)[0]

    def get(self, member, *values):
        return self.invoke(member, GET, *values)[0]

    def let(self, member, *values):
        return self.invoke(member, LET, *values)[0]

    @staticmethod
    def _value(v):
        if v.type == VT_EMPTY:
            return None
        if v.type == VT_NULL:
            return Null
        if v.type in (VT_INTEGER, VT_LONG):
            return int(v.integer)
        if v.type == VT_BOOLEAN:
            return v.integer != 0
        if v.type in (VT_DOUBLE, VT_DATE):
            return v.number
        if v.type == VT_STRING:
            return _text(v.text)
        if v.type == VT_STRING_ARRAY:
            return [_text(v.texts[i]) for i in range(v.count)]
        if v.type == VT_OBJECT:
            return v.object
        if v.type == VT_ERROR:
            return Missing if v.integer == PARAM_NOT_FOUND else ("error", v.integer)
        return ("type", v.type)


def param(tagged, key):
    """GetParam of the program: ACTION is the text before the first "#"."""
    if key == "ACTION":
        return tagged.split("#", 1)[0]
    marker = "#" + key.upper() + "#"
    at = tagged.find(marker)
    if at < 0:
        return ""
    rest = tagged[at + len(marker):]
    return rest.split("#", 1)[0]
