#pragma once

// COM automation as the CDMS components are called (Windows only): objects
// through IDispatch, members by name, arguments as VARIANTs, errors as
// SourceError with the HRESULT, its system text and the component's own
// description; and the one thread, with a single-threaded apartment of its
// own, on which every call is made while the caller waits with a time-out
// and a stop check (AutomationObject, AutomationValue, Apartment).

#include "sources/cdms/CdmsMembers.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include <windows.h>
// (after windows.h)
#include <oaidl.h>

namespace zelvaro::automation {

// A VARIANT that clears itself (a BSTR freed, an object released).
class Value {
public:
    Value();
    ~Value();
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    Value(Value&& other) noexcept;

    static Value text(const QString& s);            // VT_BSTR
    static Value int4(int n);                       // VT_I4
    static Value object(IDispatch* p);              // VT_DISPATCH (AddRef'd)
    static Value boolReference(VARIANT_BOOL* flag); // VT_BOOL | VT_BYREF
    static Value empty();                           // VT_EMPTY

    VARIANT& raw() { return m_v; }
    // A BSTR's text whole (its length, not up to a NUL); other kinds as
    // VariantChangeType makes them text. Throws SourceError for none.
    QString toText(const QString& what) const;
    // The object it holds (AddRef'd); null for none.
    IDispatch* toObject() const;

private:
    VARIANT m_v;
};

// The members' dispatch identifiers found so far, by the type of the
// object (typeKey) and the member's name: each found once (a GetIDsOfNames
// a name and type, not a call).
class NameCache {
public:
    bool find(const QString& type, const QString& member, long* id) const;
    void add(const QString& type, const QString& member, long id);

private:
    std::vector<std::pair<std::pair<QString, QString>, long>> m_ids;
};

// An IDispatch held (released when it goes).
class Object {
public:
    Object() = default;
    explicit Object(IDispatch* adopted) : m_p(adopted) {}
    Object(const Object& other);
    Object& operator=(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(Object&& other) noexcept;
    ~Object();

    IDispatch* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset();

    // Calls a member by name (a method or a property read), the arguments
    // in their order. `what` names the object in a failure's text.
    Value call(const QString& what, const QString& member, std::vector<Value*> arguments = {},
               NameCache* names = nullptr) const;
    // The same for the object's default member (DISPID_VALUE).
    Value callDefault(const QString& what, std::vector<Value*> arguments) const;
    // Whether the object has a member of this name.
    bool has(const QString& member, NameCache* names = nullptr) const;
    // The object's interface name and members, from its type information.
    CdmsObjectInfo describe(const QString& role) const;

private:
    Value invoke(const QString& what, const QString& member, long id,
                 std::vector<Value*>& arguments) const;
    // The member's identifier (through `names` when given); false when the
    // object has no such member, with its HRESULT.
    bool idOf(const QString& member, NameCache* names, long* id, HRESULT* hr) const;
    IDispatch* m_p = nullptr;
};

// An object's type as a key (its type information's GUID; empty without one).
QString typeKey(IDispatch* object);

// The components' object of a class: a running instance, or a new one.
Object createObject(const char* classId, const QString& what);
// Whether a class is registered on this computer.
bool classRegistered(const char* classId);

// The thread every call is made on: COM initialised single-threaded
// (apartment-threaded) there, as the components expect, with a message loop
// while it waits between calls.
class Apartment {
public:
    Apartment();
    ~Apartment();
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

    // Runs `task` on the thread and waits for it, at most `timeoutMs` and
    // not past a stop request (checked every 50 ms), rethrowing what it
    // throws. A task that does not end in time ends the wait with
    // SourceError naming `call`; the thread is then given up, with the
    // objects it holds (they go with the process), and every later run()
    // refuses at once.
    void run(const QString& call, int timeoutMs, const std::function<void()>& task);
    // What a task on the thread calls as it begins each of several calls:
    // the time-out counts from there, and a call that does not return is
    // named so (a task that makes many calls in one handover). It outlives
    // the Apartment, as the thread may.
    std::function<void(const QString&)> callMarker() const;
    bool givenUp() const { return m_givenUp; }

    // The state the caller and the thread share (the thread may outlive
    // the caller when given up).
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    bool m_givenUp = false;
};

} // namespace zelvaro::automation
