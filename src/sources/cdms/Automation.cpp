/*
 * Wraps COM automation so that components can be called by member name. Value owns one VARIANT.
 * Object owns one IDispatch reference and turns a member name into a dispatch id, cached in a
 * NameCache keyed by the type's GUID when one is given, before calling Invoke. Every failure
 * becomes a SourceError carrying the HRESULT in hex, the system's text and any description the
 * component raised. Apartment owns a detached thread in a single-threaded apartment, hands it one
 * task at a time through mutex-guarded shared state and two auto-reset events, and abandons the
 * thread when a call hangs.
 */
#include "sources/cdms/Automation.h"

#include "common/Error.h"
#include "common/StopRequest.h"

#include <QElapsedTimer>
#include <exception>
#include <mutex>
#include <thread>

#include <objbase.h>
#include <oleauto.h>

namespace zelvaro::automation {

namespace {

// SysStringLen gives the length in characters, so NULs inside the string are kept; a null BSTR
// gives an empty string.
QString fromBstr(BSTR b)
{
    // The string's own length: a NUL inside it is part of it.
    return b ? QString::fromWCharArray(b, int(SysStringLen(b))) : QString();
}

BSTR toBstr(const QString& s)
{
    // The length is passed explicitly, so the BSTR holds exactly the QString's UTF-16 units; the
    // caller owns the result and frees it, here through VariantClear in Value.
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(s.size()));
}

// Asks the system for the code's message and trims the trailing line break. REGDB_E_CLASSNOTREG
// gets a fixed text, and an empty result becomes "no system text".
QString systemText(HRESULT hr)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = text ? QString::fromWCharArray(text).trimmed() : QString();
    // The buffer was allocated by FormatMessageW because of FORMAT_MESSAGE_ALLOCATE_BUFFER, so it
    // is freed with LocalFree.
    if (text) LocalFree(text);
    if (hr == REGDB_E_CLASSNOTREG) out = QStringLiteral("the class is not registered");
    return out.isEmpty() ? QStringLiteral("no system text") : out;
}

// Example: what "obj.Run", an HRESULT of 0x8000FFFF with system text M and said S give "obj.Run:
// HRESULT 0x8000ffff (M): S". The code is padded to eight hex digits, so small values keep their
// leading zeros.
[[noreturn]] void fail(const QString& what, HRESULT hr, const QString& said = QString())
{
    QString text = QStringLiteral("%1: HRESULT 0x%2 (%3)")
                       .arg(what)
                       .arg(quint32(hr), 8, 16, QLatin1Char('0'))
                       .arg(systemText(hr));
    if (!said.isEmpty()) text += QStringLiteral(": ") + said;
    throw SourceError(text);
}

CLSID classOf(const char* classId)
{
    CLSID id{};
    const QString s = QString::fromLatin1(classId);
    CLSIDFromString(reinterpret_cast<LPCOLESTR>(s.utf16()), &id);
    return id;
}

// Builds a readable type name for describe(). Pointers recurse and add a star, so a pointer to
// VT_BSTR reads "BSTR*". A user-defined type is named by its referenced type information, or "user
// type" when that cannot be read.
QString typeName(const TYPEDESC& t, ITypeInfo* info)
{
    switch (t.vt) {
    case VT_BSTR:
        return QStringLiteral("BSTR");
    case VT_I4:
        return QStringLiteral("long");
    case VT_I2:
        return QStringLiteral("short");
    case VT_INT:
        return QStringLiteral("int");
    case VT_BOOL:
        return QStringLiteral("VARIANT_BOOL");
    case VT_VARIANT:
        return QStringLiteral("VARIANT");
    case VT_DISPATCH:
        return QStringLiteral("IDispatch*");
    case VT_UNKNOWN:
        return QStringLiteral("IUnknown*");
    case VT_R8:
        return QStringLiteral("double");
    case VT_PTR:
        return t.lptdesc ? typeName(*t.lptdesc, info) + QLatin1Char('*') : QStringLiteral("void*");
    case VT_USERDEFINED: {
        ITypeInfo* ref = nullptr;
        QString name = QStringLiteral("user type");
        if (SUCCEEDED(info->GetRefTypeInfo(t.hreftype, &ref)) && ref) {
            BSTR n = nullptr;
            if (SUCCEEDED(ref->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr)))
                name = fromBstr(n);
            // SysFreeString ignores null, so this runs whether or not GetDocumentation filled n.
            SysFreeString(n);
            ref->Release();
        }
        return name;
    }
    default:
        return QStringLiteral("type %1").arg(t.vt);
    }
}

} // namespace

// --- Value

Value::Value()
{
    VariantInit(&m_v);
}

Value::~Value()
{
    VariantClear(&m_v);
}

// Takes the VARIANT bitwise and resets the source to VT_EMPTY, so only this Value clears the BSTR
// or object it held.
Value::Value(Value&& other) noexcept
{
    m_v = other.m_v;
    VariantInit(&other.m_v);
}

Value Value::text(const QString& s)
{
    Value v;
    v.m_v.vt = VT_BSTR;
    v.m_v.bstrVal = toBstr(s);
    return v;
}

Value Value::int4(int n)
{
    Value v;
    v.m_v.vt = VT_I4;
    v.m_v.lVal = n;
    return v;
}

Value Value::object(IDispatch* p)
{
    Value v;
    v.m_v.vt = VT_DISPATCH;
    v.m_v.pdispVal = p;
    // The Value takes its own reference, released by VariantClear in the destructor; the caller's
    // reference is untouched.
    if (p) p->AddRef();
    return v;
}

Value Value::boolReference(VARIANT_BOOL* flag)
{
    Value v;
    // Points at the caller's flag without owning it; the flag has to outlive any call the Value is
    // passed to, since the callee may write through it.
    v.m_v.vt = VT_BOOL | VT_BYREF;
    v.m_v.pboolVal = flag;
    return v;
}

Value Value::empty()
{
    return Value();
}

QString Value::toText(const QString& what) const
{
    // A BSTR is returned whole, and empty or null gives an empty string. Any other kind is
    // converted on a copy, so m_v keeps its type: for example a VT_I4 of 42 gives "42".
    if (m_v.vt == VT_BSTR) return fromBstr(m_v.bstrVal);
    if (m_v.vt == VT_EMPTY || m_v.vt == VT_NULL) return QString();
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantChangeType(&copy, const_cast<VARIANT*>(&m_v), 0, VT_BSTR);
    if (FAILED(hr)) fail(what + QStringLiteral(" gave no text"), hr);
    const QString s = fromBstr(copy.bstrVal);
    VariantClear(&copy);
    return s;
}

// Either object kind gives a new reference that the caller releases. A VT_UNKNOWN without
// IDispatch, or any other kind, gives null.
IDispatch* Value::toObject() const
{
    IDispatch* p = nullptr;
    if (m_v.vt == VT_DISPATCH && m_v.pdispVal) {
        p = m_v.pdispVal;
        p->AddRef();
    } else if (m_v.vt == VT_UNKNOWN && m_v.punkVal) {
        m_v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&p));
    }
    return p;
}

// --- Object

Object::Object(const Object& other) : m_p(other.m_p)
{
    if (m_p) m_p->AddRef();
}

Object& Object::operator=(const Object& other)
{
    if (this != &other) {
        // AddRef comes before reset, so the object stays alive when both sides hold the same
        // pointer.
        if (other.m_p) other.m_p->AddRef();
        reset();
        m_p = other.m_p;
    }
    return *this;
}

Object::Object(Object&& other) noexcept : m_p(other.m_p)
{
    other.m_p = nullptr;
}

Object& Object::operator=(Object&& other) noexcept
{
    if (this != &other) {
        reset();
        m_p = other.m_p;
        other.m_p = nullptr;
    }
    return *this;
}

Object::~Object()
{
    reset();
}

void Object::reset()
{
    if (m_p) m_p->Release();
    m_p = nullptr;
}

bool NameCache::find(const QString& type, const QString& member, long* id) const
{
    // A linear search over every pair added so far.
    for (const auto& [key, value] : m_ids)
        if (key.first == type && key.second == member) {
            *id = value;
            return true;
        }
    return false;
}

void NameCache::add(const QString& type, const QString& member, long id)
{
    m_ids.push_back({{type, member}, id});
}

QString typeKey(IDispatch* object)
{
    // The type's identifier (a proxy's type information may come and go,
    // and another take its address: the GUID stays).
    QString key;
    ITypeInfo* info = nullptr;
    if (object && SUCCEEDED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) {
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
            wchar_t text[64] = {};
            StringFromGUID2(attr->guid, text, 64);
            key = QString::fromWCharArray(text);
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
    }
    return key;
}

// Looks in the cache first when one is given; on a miss it asks GetIDsOfNames and stores the
// answer. An object without type information has an empty key and is never cached, so each lookup
// for it goes to the object.
bool Object::idOf(const QString& member, NameCache* names, long* id, HRESULT* hr) const
{
    QString type;
    if (names) {
        type = typeKey(m_p);
        if (!type.isEmpty() && names->find(type, member, id)) return true;
    }
    DISPID found = DISPID_UNKNOWN;
    const std::wstring name = member.toStdWString();
    LPOLESTR list[] = {const_cast<LPOLESTR>(name.c_str())};
    *hr = m_p->GetIDsOfNames(IID_NULL, list, 1, LOCALE_USER_DEFAULT, &found);
    if (FAILED(*hr)) return false;
    *id = found;
    if (names && !type.isEmpty()) names->add(type, member, found);
    return true;
}

bool Object::has(const QString& member, NameCache* names) const
{
    long id = 0;
    HRESULT hr = S_OK;
    // A null object has no members; the HRESULT of a miss is not used.
    return m_p && idOf(member, names, &id, &hr);
}

Value Object::call(const QString& what, const QString& member, std::vector<Value*> arguments,
                   NameCache* names) const
{
    // A null object throws before any lookup; an unknown name fails with the HRESULT from
    // GetIDsOfNames.
    if (!m_p) throw SourceError(QStringLiteral("%1.%2: there is no object").arg(what, member));
    long id = 0;
    HRESULT hr = S_OK;
    if (!idOf(member, names, &id, &hr))
        fail(QStringLiteral("%1 has no member %2").arg(what, member), hr);
    return invoke(what, member, id, arguments);
}

Value Object::callDefault(const QString& what, std::vector<Value*> arguments) const
{
    if (!m_p) throw SourceError(QStringLiteral("%1: there is no object").arg(what));
    return invoke(what, QStringLiteral("(default member)"), DISPID_VALUE, arguments);
}

Value Object::invoke(const QString& what, const QString& member, long id,
                     std::vector<Value*>& arguments) const
{
    // Automation takes the arguments last first.
    std::vector<VARIANT> args;
    args.reserve(arguments.size());
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        args.push_back((*it)->raw());
    // No named arguments are passed, which is what a method call or a property read takes.
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
    Value result;
    EXCEPINFO info{};
    UINT argumentError = 0;
    // A member without arguments may be a method or a property to read:
    // either is asked for, as Visual Basic's late binding does.
    const HRESULT hr = m_p->Invoke(DISPID(id), IID_NULL, LOCALE_USER_DEFAULT,
                                   DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result.raw(),
                                   &info, &argumentError);
    if (SUCCEEDED(hr)) return result;
    QString said;
    HRESULT code = hr;
    // Only DISP_E_EXCEPTION fills EXCEPINFO. Its description is added to the message, and a
    // non-zero scode replaces the HRESULT. The three strings were allocated for the caller and are
    // freed here.
    if (hr == DISP_E_EXCEPTION) {
        // A deferred fill-in runs first, since the description may only be set then.
        if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
        said = fromBstr(info.bstrDescription).trimmed();
        if (info.scode != 0) code = info.scode;
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
    }
    // fail never returns, so each failure leaves through SourceError.
    fail(QStringLiteral("%1.%2").arg(what, member), code, said);
}

// Lists the members from the first type information: the interface name, and each function's name,
// kind and arguments as "type name" text. Without type information the result keeps the
// placeholder name and has no members.
CdmsObjectInfo Object::describe(const QString& role) const
{
    CdmsObjectInfo out;
    out.role = role;
    out.interfaceName = QStringLiteral("(no type information)");
    if (!m_p) return out;
    ITypeInfo* info = nullptr;
    UINT count = 0;
    if (FAILED(m_p->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(m_p->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info)
        return out;
    BSTR name = nullptr;
    if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)))
        out.interfaceName = fromBstr(name);
    SysFreeString(name);
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
        // The IUnknown and IDispatch methods can appear in an interface's function list and are
        // left out.
        static const char* const inherited[] = {
            "QueryInterface", "AddRef",        "Release", "GetTypeInfoCount",
            "GetTypeInfo",    "GetIDsOfNames", "Invoke"};
        for (UINT f = 0; f < attr->cFuncs; ++f) {
            FUNCDESC* fd = nullptr;
            if (FAILED(info->GetFuncDesc(f, &fd)) || !fd) continue;
            // Room for the member's name plus one per parameter, in the order GetNames fills them.
            std::vector<BSTR> names(size_t(fd->cParams) + 1, nullptr);
            UINT got = 0;
            info->GetNames(fd->memid, names.data(), UINT(names.size()), &got);
            CdmsMember m;
            m.name = got > 0 ? fromBstr(names[0]) : QString();
            bool skip = false;
            for (const char* i : inherited)
                skip = skip || m.name == QLatin1String(i);
            // Any invoke kind other than property get or method, including a by-reference put, is
            // reported as Put.
            m.kind = fd->invkind == INVOKE_PROPERTYGET ? CdmsMember::Kind::Get
                     : fd->invkind == INVOKE_FUNC      ? CdmsMember::Kind::Method
                                                       : CdmsMember::Kind::Put;
            for (SHORT p = 0; p < fd->cParams; ++p) {
                // A result parameter is no argument of the call.
                if (fd->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) continue;
                const QString argName =
                    UINT(p) + 1 < got ? fromBstr(names[size_t(p) + 1]) : QStringLiteral("arg");
                m.arguments << typeName(fd->lprgelemdescParam[p].tdesc, info) + QLatin1Char(' ') +
                                   argName;
            }
            for (BSTR b : names)
                SysFreeString(b);
            info->ReleaseFuncDesc(fd);
            if (!skip && !m.name.isEmpty()) out.members.push_back(m);
        }
        info->ReleaseTypeAttr(attr);
    }
    info->Release();
    return out;
}

Object createObject(const char* classId, const QString& what)
{
    const CLSID id = classOf(classId);
    // A running instance, or a new one (an in-process or local server).
    IUnknown* running = nullptr;
    // An instance registered as running is used when it offers IDispatch; otherwise a new one is
    // created, just as when none is running.
    if (SUCCEEDED(GetActiveObject(id, nullptr, &running)) && running) {
        IDispatch* p = nullptr;
        running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&p));
        running->Release();
        if (p) return Object(p);
    }
    IDispatch* p = nullptr;
    const HRESULT hr =
        CoCreateInstance(id, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&p));
    // A success without a pointer is reported as E_NOINTERFACE, so the message still carries a
    // code.
    if (FAILED(hr) || !p)
        fail(QStringLiteral("%1 (class %2) cannot be created").arg(what, QLatin1String(classId)),
             FAILED(hr) ? hr : E_NOINTERFACE);
    return Object(p);
}

bool classRegistered(const char* classId)
{
    // Only the existence of the CLSID key under HKEY_CLASSES_ROOT is tested, not whether its
    // server can start.
    const std::wstring key = L"CLSID\\" + QString::fromLatin1(classId).toStdWString();
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// --- Apartment

struct Apartment::Shared {
    // Guards givenUp, call, callSince, task, error and quit, which the caller and the thread both
    // touch.
    std::mutex mutex;
    bool givenUp = false; // the caller stopped waiting: the task's later calls are not made
    QString call;         // the call in progress (beginCall)
    qint64 callSince = 0; // when it began, on `clock`
    QElapsedTimer clock;
    // Auto-reset events: each SetEvent releases one wait, taskReady for the thread and taskDone
    // for the caller.
    HANDLE taskReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE taskDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::function<void()> task;
    std::exception_ptr error;
    bool quit = false;
    ~Shared()
    {
        CloseHandle(taskReady);
        CloseHandle(taskDone);
    }
};

namespace {

void apartmentLoop(std::shared_ptr<Apartment::Shared> shared);

} // namespace

Apartment::Apartment() : m_shared(std::make_shared<Shared>())
{
    m_shared->clock.start();
    // The thread keeps its own shared_ptr, so Shared lives as long as whichever of the two ends
    // last.
    std::thread([s = m_shared] { apartmentLoop(s); }).detach();
}

Apartment::~Apartment()
{
    if (m_givenUp) return; // its thread holds what it holds until the process ends
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->quit = true;
    }
    SetEvent(m_shared->taskReady);
    // Waits at most five seconds for the loop to leave its apartment; the loop's final SetEvent
    // ends this wait.
    WaitForSingleObject(m_shared->taskDone, 5000);
}

void Apartment::run(const QString& call, int timeoutMs, const std::function<void()>& task)
{
    if (m_givenUp)
        throw SourceError(QStringLiteral("the CDMS components stopped answering earlier (%1 not "
                                         "called)")
                              .arg(call));
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->task = task;
        // Cleared so that an error from an earlier task is not rethrown.
        m_shared->error = nullptr;
        m_shared->call = call;
        // The time-out counts from here unless the task marks a later call through callMarker.
        m_shared->callSince = m_shared->clock.elapsed();
    }
    SetEvent(m_shared->taskReady);
    QString current = call;
    for (;;) {
        if (WaitForSingleObject(m_shared->taskDone, 50) == WAIT_OBJECT_0) break;
        const bool stop = StopRequest::signal() != 0;
        qint64 since = 0;
        {
            const std::lock_guard<std::mutex> lock(m_shared->mutex);
            current = m_shared->call;
            since = m_shared->callSince;
        }
        // Example: with timeoutMs 120000 and a marker at 100 s on the clock, the wait ends once
        // the clock passes 220 s, however long the task has run in all.
        if (!stop && m_shared->clock.elapsed() - since < timeoutMs) continue;
        // The call does not return: given up, with its thread.
        m_givenUp = true;
        {
            const std::lock_guard<std::mutex> lock(m_shared->mutex);
            // The shared flag makes the task's next marker throw; m_givenUp makes later run()
            // calls refuse and the destructor skip its wait.
            m_shared->givenUp = true;
        }
        if (stop)
            throw Error(QStringLiteral("stopped by signal during the CDMS call %1").arg(current));
        throw SourceError(
            QStringLiteral("the CDMS call %1 did not return within %2 (INVSIG.INI "
                           "[CDMS] CallTimeoutMinutes)")
                .arg(current, timeoutMs >= 60000
                                  ? QStringLiteral("%1 minutes").arg(timeoutMs / 60000.0)
                                  : QStringLiteral("%1 seconds").arg(timeoutMs / 1000.0)));
    }
    std::exception_ptr error;
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        error = m_shared->error;
        // Clearing the task releases the std::function and whatever it captured on the caller's
        // side.
        m_shared->task = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

std::function<void(const QString&)> Apartment::callMarker() const
{
    // Captures the shared state rather than the Apartment, so the task may still call it after the
    // Apartment is gone.
    return [shared = m_shared](const QString& call) {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        // A task whose caller gave up makes no further call.
        if (shared->givenUp)
            throw SourceError(
                QStringLiteral("the caller stopped waiting (%1 not called)").arg(call));
        shared->call = call;
        shared->callSince = shared->clock.elapsed();
    };
}

namespace {

// Waits for either the task event or window messages. Each signal runs the current task once and
// stores any exception it throws for run() to rethrow.
void apartmentLoop(std::shared_ptr<Apartment::Shared> shared)
{
    // Single-threaded: the components are apartment-threaded objects, and
    // made here, they are called here without proxies.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (;;) {
        // Messages are dispatched while waiting (a single-threaded apartment
        // must pump them for the components' own windows and calls).
        const DWORD woke =
            MsgWaitForMultipleObjects(1, &shared->taskReady, FALSE, INFINITE, QS_ALLINPUT);
        // WAIT_OBJECT_0 + 1 means input arrived for this thread rather than the event being
        // signalled.
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            continue;
        }
        std::function<void()> task;
        bool quit = false;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            task = shared->task;
            quit = shared->quit;
        }
        // Only the destructor sets quit; the loop then leaves without running a task.
        if (quit) break;
        std::exception_ptr error;
        try {
            // A signal with no task set is still answered with taskDone.
            if (task) task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->error = error;
        }
        SetEvent(shared->taskDone);
    }
    CoUninitialize();
    // Signalled after CoUninitialize, so the destructor's wait ends only once the apartment is
    // closed.
    SetEvent(shared->taskDone);
}

} // namespace

} // namespace zelvaro::automation
