// A stand-in for the CDMS components, for the tests of the COM route only:
// an in-process automation server of the components' two classes over the
// project's CDMS data set (CDMS_DATA_DIR or the home's cdms/), dispatching
// through its type information. It is registered in a test's own Wine
// prefix (regsvr32).
//
// Asked by the environment (read at each call):
//   ZELVARO_TEST_CDMS_VARIANT=B   the objects' members by their other names
//   ZELVARO_TEST_CDMS_FAULTS      a comma list of:
//       listxml-raises            ListXML raises, with a text of its own
//       hang-listxml              ListXML never returns
//       item-fails:NAME           the names component's Item fails for NAME
//       flip-usefilter            ListXML turns UseFilter over each call
//       non-latin1                common names end in "Łódź €" and a NUL
//   ZELVARO_TEST_CDMS_LOG         a file: one line a ListXML call, the
//                                 UseFilter it was given
#include <windows.h>
// (after windows.h)
#include <objbase.h>
#include <oleauto.h>

#include "CdmsTestServer.h"

#include "common/Error.h"
#include "sources/cdms/CdmsDataSet.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

using zelvaro::CdmsDataSet;
using zelvaro::CdmsProduct;

namespace {

// Set by DllMain when the process loads the DLL. typeLibrary and DllRegisterServer use it to find
// the DLL's own file path.
HMODULE g_module = nullptr;
// Counts the live Dispatched objects: each constructor raises it and each destructor lowers it.
// DllCanUnloadNow answers S_OK only at zero. Factories are not counted.
std::atomic<long> g_objects{0};

QString env(const char* name)
{
    // Read afresh at each call, so a test can change the variant or the fault list between calls
    // without reloading the server.
    return qEnvironmentVariable(name);
}

bool variantB()
{
    // Only "B" selects variant B, after trimming and ignoring case, so " b " counts too. An unset
    // variable or any other value gives variant A.
    return env("ZELVARO_TEST_CDMS_VARIANT")
               .trimmed()
               .compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
}

bool fault(const QString& name, const QString& argument = QString())
{
    // Splits the whole list on each call. With an argument, an entry matches only as
    // name:argument, so "item-fails:X" fails Item for X alone. A bare "item-fails" is matched only
    // when the argument is empty.
    for (const QString& f : env("ZELVARO_TEST_CDMS_FAULTS").split(QLatin1Char(','))) {
        const QString t = f.trimmed();
        if (argument.isEmpty() ? t == name : t == name + QLatin1Char(':') + argument) return true;
    }
    return false;
}

BSTR bstr(const QString& s)
{
    // Copies by explicit length, so an embedded NUL, such as the one the non-latin1 fault adds,
    // stays in the BSTR. QString's UTF-16 units are passed as OLECHAR; both are 16-bit on Windows.
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(s.size()));
}

QString text(BSTR b)
{
    // Takes SysStringLen characters rather than stopping at the first NUL. A null BSTR, which COM
    // treats as an empty string, gives an empty QString.
    return b ? QString::fromWCharArray(b, int(SysStringLen(b))) : QString();
}

// Fails a call as automation servers do: the error's text for the caller's
// EXCEPINFO, and the failure code.
HRESULT raise(const QString& description, HRESULT code = E_FAIL)
{
    // If the error object cannot be created, the call still fails with the code, only without a
    // text.
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
        const std::wstring d = description.toStdWString();
        create->SetDescription(const_cast<LPOLESTR>(d.c_str()));
        create->SetSource(const_cast<LPOLESTR>(L"CdmsTestServer"));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // Sets the error object for the calling thread, replacing any set before.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return code;
}

ITypeLib* typeLibrary()
{
    // Loaded once per process from the DLL's own file, without registering it. A failed load stays
    // null for good, and every object then answers E_FAIL to GetTypeInfo, GetIDsOfNames and
    // Invoke.
    static ITypeLib* library = [] {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(g_module, path, MAX_PATH);
        ITypeLib* lib = nullptr;
        LoadTypeLibEx(path, REGKIND_NONE, &lib);
        return lib;
    }();
    return library;
}

// An object of interface I: counted, and its IDispatch answered from the
// type information of I (DispInvoke: ITypeInfo::Invoke).
template <typename I> class Dispatched : public I {
public:
    Dispatched() { ++g_objects; }
    virtual ~Dispatched()
    {
        if (m_info) m_info->Release();
        --g_objects;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(I)) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in n before the delete, so the return value never reads the freed
        // object.
        const long n = --m_refs;
        if (n == 0) delete this;
        return ULONG(n);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        if (index != 0) return DISP_E_BADINDEX;
        ITypeInfo* ti = typeInfo();
        if (!ti) return E_FAIL;
        ti->AddRef();
        *info = ti;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override
    {
        ITypeInfo* ti = typeInfo();
        return ti ? DispGetIDsOfNames(ti, names, count, ids) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argError) override
    {
        ITypeInfo* ti = typeInfo();
        if (!ti) return E_FAIL;
        // DispInvoke looks the DISPID up in I's type information and calls the matching method on
        // this object's vtable. That is how get_Count, Item and the rest are reached by name, with
        // no hand-written dispatch switch.
        return DispInvoke(static_cast<I*>(this), ti, id, flags, params, result, excep, argError);
    }

private:
    ITypeInfo* typeInfo()
    {
        // Fetched on first use and kept per object; the destructor releases it.
        if (!m_info && typeLibrary()) typeLibrary()->GetTypeInfoOfGuid(__uuidof(I), &m_info);
        return m_info;
    }
    // Starts at one: a new object already carries the reference its creator holds, which handOut
    // and CreateInstance rely on.
    std::atomic<long> m_refs{1};
    ITypeInfo* m_info = nullptr;
};

// What a product's objects hold: its values as the data set gives them.
struct Values {
    // The name exactly as the caller gave it to Item, not as the data set spells it.
    QString name;
    // Filled by CdmsDataSet::describe; empty until then.
    CdmsProduct product;
};

template <typename I> IDispatch* handOut(I* object)
{
    return object; // created with one reference, which the caller takes
}

// --- the DOT record's descriptions, in both variants

class Placards : public Dispatched<_CPlacards> {
public:
    // Only the table's type matters, and isPlacardTable checks that type. The count is always 1.
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }
};

bool isPlacardTable(IDispatch* p)
{
    _CPlacards* table = nullptr;
    // Any object that answers the placard interface passes, not only one from get_Placards. A null
    // argument fails.
    if (!p || FAILED(p->QueryInterface(__uuidof(_CPlacards), reinterpret_cast<void**>(&table))))
        return false;
    // Drops the reference QueryInterface added; only the yes or no was wanted.
    table->Release();
    return true;
}

class DescriptionA : public Dispatched<_CDotDescription> {
public:
    explicit DescriptionA(Values v) : m_v(std::move(v)) {}
    HRESULT STDMETHODCALLTYPE PlacardText(IDispatch* placards, BSTR* out) override
    {
        // Anything but the placard table, including null, fails with E_FAIL and this text.
        if (!isPlacardTable(placards))
            return raise(QStringLiteral("PlacardText needs the placard table"));
        *out = bstr(m_v.product.placard);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DotText(BSTR* out) override
    {
        *out = bstr(m_v.product.dotText);
        return S_OK;
    }

private:
    Values m_v;
};

// Holds the same values as DescriptionA under variant B's member names: Sign gives the placard and
// Shipping gives the DOT text.
class DescriptionB : public Dispatched<_CDotDescriptionB> {
public:
    explicit DescriptionB(Values v) : m_v(std::move(v)) {}
    HRESULT STDMETHODCALLTYPE Sign(IDispatch* placards, BSTR* out) override
    {
        if (!isPlacardTable(placards)) return raise(QStringLiteral("Sign needs the placard table"));
        *out = bstr(m_v.product.placard);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Shipping(BSTR* out) override
    {
        *out = bstr(m_v.product.dotText);
        return S_OK;
    }

private:
    Values m_v;
};

class Descriptions : public Dispatched<_CDotDescriptions> {
public:
    explicit Descriptions(Values v) : m_v(std::move(v)) {}
    HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** out) override
    {
        // The entry's number as an integer, as the components take it.
        if (index.vt != VT_I4)
            return raise(QStringLiteral("Item takes an integer index"), DISP_E_TYPEMISMATCH);
        // Only entry 1 exists: index 2 fails with "no description 2" and DISP_E_BADINDEX. A VT_I2
        // or VT_BSTR index fails the type check above even when it holds 1.
        if (index.lVal != 1)
            return raise(QStringLiteral("no description %1").arg(index.lVal), DISP_E_BADINDEX);
        *out = variantB() ? handOut<IDispatch>(new DescriptionB(m_v))
                          : handOut<IDispatch>(new DescriptionA(m_v));
        // The variant is chosen when Item is called, not when the collection was made.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }

private:
    Values m_v;
};

class RecordA : public Dispatched<_CProductDot> {
public:
    explicit RecordA(Values v) : m_v(std::move(v)) {}
    // Each call makes a new collection holding a copy of the values; the caller takes its single
    // reference.
    HRESULT STDMETHODCALLTYPE get_DotDescriptions(IDispatch** out) override
    {
        *out = new Descriptions(m_v);
        return S_OK;
    }

private:
    Values m_v;
};

class RecordB : public Dispatched<_CProductDotB> {
public:
    explicit RecordB(Values v) : m_v(std::move(v)) {}
    // Variant B's name for the same descriptions collection.
    HRESULT STDMETHODCALLTYPE get_Lines(IDispatch** out) override
    {
        *out = new Descriptions(m_v);
        return S_OK;
    }

private:
    Values m_v;
};

// --- the names entry, in both variants

QString common(const Values& v)
{
    QString c = v.product.commonName;
    // The appended text holds characters outside Latin-1, then a NUL, then "x". A reader that
    // stops at the NUL loses the "x"; bstr keeps all of it.
    if (fault(QStringLiteral("non-latin1")))
        c += QStringLiteral(" \u0141\u00f3d\u017a \u20ac") + QChar(0) + QStringLiteral("x");
    return c;
}

class EntryA : public Dispatched<_CNameEntry> {
public:
    explicit EntryA(Values v) : m_v(std::move(v)) {}
    // Returns the name Item was asked for. Dot::Item reads it back through IDispatch to find the
    // product again.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override
    {
        *out = bstr(m_v.name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CommonName(BSTR* out) override
    {
        *out = bstr(common(m_v));
        return S_OK;
    }

private:
    Values m_v;
};

class EntryB : public Dispatched<_CNameEntryB> {
public:
    explicit EntryB(Values v) : m_v(std::move(v)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override
    {
        *out = bstr(m_v.name);
        return S_OK;
    }
    // Variant B's name for the common name, including the non-latin1 fault.
    HRESULT STDMETHODCALLTYPE get_Chemical(BSTR* out) override
    {
        *out = bstr(common(m_v));
        return S_OK;
    }

private:
    Values m_v;
};

// --- the two components

class Names : public Dispatched<_CNames> {
public:
    HRESULT STDMETHODCALLTYPE Connect() override
    {
        // Makes a new data set on each Connect, replacing any earlier one. On failure the set is
        // dropped, so later calls answer "not connected" rather than use a half-connected set.
        try {
            m_set = std::make_unique<CdmsDataSet>();
            m_set->connect();
        } catch (const zelvaro::Error& e) {
            m_set.reset();
            return raise(e.text());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ListXML(LONG fieldIds, LONG source, LONG withType, LONG excluding,
                                      VARIANT_BOOL* useFilter, BSTR pattern, BSTR stateCode,
                                      VARIANT reserved, BSTR* out) override
    {
        if (!m_set) return raise(QStringLiteral("not connected"));
        // Accepts only this exact call shape: ListXML(15, 1, 4, 0, flag, "A", state, empty)
        // passes. A pattern of "AB" or "", a null flag, or a reserved variant that is not VT_EMPTY
        // fails with E_INVALIDARG. The one-character check also guarantees front() below has a
        // character.
        if (fieldIds != 15 || source != 1 || withType != 4 || excluding != 0 ||
            reserved.vt != VT_EMPTY || !useFilter || text(pattern).size() != 1)
            return raise(QStringLiteral("ListXML takes 15, 1, 4, 0, a flag by reference, one "
                                        "character, a state code and an empty variant"),
                         E_INVALIDARG);
        // Logs before the fault checks, so calls that then raise or hang still leave their line.
        // The line records the flag as the caller passed it, before any flip.
        if (const QString log = env("ZELVARO_TEST_CDMS_LOG"); !log.isEmpty()) {
            QFile f(log);
            if (f.open(QIODevice::Append)) f.write(*useFilter ? "true\n" : "false\n");
        }
        if (fault(QStringLiteral("listxml-raises")))
            return raise(QStringLiteral("The product list is not available (test fault)"));
        // Blocks the calling thread for good; only the caller's own timeout ends the call.
        if (fault(QStringLiteral("hang-listxml"))) Sleep(INFINITE);
        // Any nonzero flag counts as set, not only VARIANT_TRUE.
        bool filter = *useFilter != VARIANT_FALSE;
        try {
            *out = bstr(m_set->listXml(text(pattern).front(), text(stateCode), filter));
        } catch (const zelvaro::Error& e) {
            return raise(e.text());
        }
        // The flip comes after the list is made: given true, the list is filtered, yet the caller
        // reads back false.
        if (fault(QStringLiteral("flip-usefilter"))) filter = !filter;
        *useFilter = filter ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(VARIANT name, IDispatch** out) override
    {
        if (!m_set) return raise(QStringLiteral("not connected"));
        if (name.vt != VT_BSTR)
            return raise(QStringLiteral("Item takes a name"), DISP_E_TYPEMISMATCH);
        // The item-fails check runs before describe, so a faulted name never reaches the data set.
        Values v{text(name.bstrVal), {}};
        if (fault(QStringLiteral("item-fails"), v.name))
            return raise(QStringLiteral("No entry for %1 (test fault)").arg(v.name));
        v.product = m_set->describe(v.name);
        // Only a product the data set did not reach at all fails here. One found without a DOT
        // description still gets a names entry, which Dot::Item then refuses.
        if (v.product.reached == CdmsProduct::Reached::Nothing) return raise(v.product.failure);
        *out = variantB() ? handOut<IDispatch>(new EntryB(v)) : handOut<IDispatch>(new EntryA(v));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override
    {
        m_set.reset();
        return S_OK;
    }

private:
    std::unique_ptr<CdmsDataSet> m_set;
};

class Dot : public Dispatched<_CCdmsDot> {
public:
    HRESULT STDMETHODCALLTYPE Connect() override
    {
        try {
            m_set = std::make_unique<CdmsDataSet>();
            m_set->connect();
        } catch (const zelvaro::Error& e) {
            m_set.reset();
            return raise(e.text());
        }
        return S_OK;
    }
    // Needs a connection but reads no data; each call returns a new table.
    HRESULT STDMETHODCALLTYPE get_Placards(IDispatch** out) override
    {
        if (!m_set) return raise(QStringLiteral("not connected"));
        *out = new Placards;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(IDispatch* entry, IDispatch** out) override
    {
        if (!m_set) return raise(QStringLiteral("not connected"));
        // The entry is borrowed: it is only queried and never released here.
        if (!entry) return raise(QStringLiteral("Item takes a names entry"), E_POINTER);
        // The entry's name, asked as any client would.
        DISPID id = 0;
        // Asks by the member name Name, which EntryA and EntryB both have. An entry of either
        // variant, or any dispatch object with a string Name property, is accepted.
        LPOLESTR member = const_cast<LPOLESTR>(L"Name");
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT name;
        VariantInit(&name);
        if (FAILED(entry->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_USER_DEFAULT, &id)) ||
            FAILED(entry->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                 &name, nullptr, nullptr)) ||
            name.vt != VT_BSTR)
            return raise(QStringLiteral("Item takes a names entry"), E_INVALIDARG);
        Values v{text(name.bstrVal), {}};
        // Frees the BSTR the property get returned, after its text was copied into v.
        VariantClear(&name);
        v.product = m_set->describe(v.name);
        // Needs the description stage. A product reached only by name fails with the data set's
        // text, or with "No DOT record for NAME" when that text is empty.
        if (v.product.reached != CdmsProduct::Reached::Description)
            return raise(v.product.failure.isEmpty()
                             ? QStringLiteral("No DOT record for %1").arg(v.name)
                             : v.product.failure);
        *out = variantB() ? handOut<IDispatch>(new RecordB(v)) : handOut<IDispatch>(new RecordA(v));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override
    {
        m_set.reset();
        return S_OK;
    }

private:
    std::unique_ptr<CdmsDataSet> m_set;
};

// --- the class factory and the DLL's entries

class Factory : public IClassFactory {
public:
    // true makes Names objects, false makes Dot objects.
    explicit Factory(bool names) : m_names(names) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const long n = --m_refs;
        if (n == 0) delete this;
        return ULONG(n);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer) return CLASS_E_NOAGGREGATION;
        IDispatch* object =
            m_names ? static_cast<IDispatch*>(new Names) : static_cast<IDispatch*>(new Dot);
        // The object's own reference is dropped after QueryInterface. On success the caller holds
        // exactly one; an unsupported iid brings the count to zero, which deletes the object.
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    // A no-op: DllCanUnloadNow's answer depends on g_objects alone.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool m_names;
    std::atomic<long> m_refs{1};
};

// The names component's class comes first and the DOT component's second; DllGetClassObject relies
// on that order.
const wchar_t* const Classes[] = {L"{99798363-81BB-11D1-91A6-0000C0401478}",
                                  L"{2691C1AB-883B-11D2-91A6-0000C0401478}"};

// Creates the key if it is missing. A null name writes the key's default value. The size includes
// the terminating NUL.
bool setValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID id, REFIID iid, void** out)
{
    CLSID names{}, dot{};
    // Uses the same strings DllRegisterServer writes, so registration and lookup cannot disagree.
    CLSIDFromString(Classes[0], &names);
    CLSIDFromString(Classes[1], &dot);
    if (id != names && id != dot) return CLASS_E_CLASSNOTAVAILABLE;
    // The factory starts with one reference; QueryInterface adds the caller's, and the Release
    // below drops the creator's.
    auto* factory = new Factory(id == names);
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // Factories are not counted, so a caller still holding one does not keep the DLL loaded.
    return g_objects == 0 ? S_OK : S_FALSE;
}

// Registered per user, as on Windows, and for the machine too, where Wine
// looks (it reads no class from HKCU).
HRESULT STDAPICALLTYPE DllRegisterServer()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(g_module, path, MAX_PATH);
    // Writes four keys, two roots times two classes, each with a label, the DLL path and the
    // Apartment model. The first failed write ends registration with E_ACCESSDENIED, for example
    // when HKLM is not writable.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const wchar_t* c : Classes) {
            const std::wstring key = std::wstring(L"Software\\Classes\\CLSID\\") + c;
            if (!setValue(root, key, nullptr, L"CDMS test server") ||
                !setValue(root, key + L"\\InprocServer32", nullptr, path) ||
                !setValue(root, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"))
                return E_ACCESSDENIED;
        }
    }
    ITypeLib* lib = nullptr;
    // The type library is registered from the DLL file too. A failure here does not fail
    // registration.
    if (SUCCEEDED(LoadTypeLibEx(path, REGKIND_NONE, &lib)) && lib) {
        RegisterTypeLib(lib, path, nullptr);
        lib->Release();
    }
    return S_OK;
}

HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    // Deletes both class trees under both roots; results are not checked, so a missing key does
    // not fail the call.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const wchar_t* c : Classes)
            RegDeleteTreeW(root, (std::wstring(L"Software\\Classes\\CLSID\\") + c).c_str());
    return S_OK;
}

} // extern "C"
