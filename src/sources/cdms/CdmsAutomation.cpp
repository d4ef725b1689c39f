// The CDMS components through COM automation (Windows): every call by
// member name through IDispatch, on the apartment thread, in the order the
// retrieval makes them.
#include "sources/cdms/CdmsAutomation.h"

#include "common/Error.h"
#include "sources/cdms/Automation.h"
#include "sources/cdms/CdmsMembers.h"

#include <QHash>
#include <QPair>
#include <array>
#include <mutex>

namespace zelvaro::cdmsautomation {

namespace {

using automation::Apartment;
using automation::Object;
using automation::Value;

// What the calls share with the apartment thread, which may outlive the
// components when a call did not return (the thread then keeps it).
struct State {
    // The names component, created and connected first by connect(); empty before that and after
    // disconnect().
    Object names;
    Object dot;
    // The DOT component's placard table, read once in connect() and passed as the only argument of
    // every product's placard-text call.
    Object placards;
    // INVSIG.INI [CDMS]'s member names, read once a retrieval.
    QString configured[4];
    // The members' dispatch identifiers, found once a type.
    automation::NameCache ids;
    // The member chosen for each role, by the type of the object met (one
    // choice a type: the type information is read once, not each product).
    QHash<QPair<int, QString>, QString> chosen;
};

// The four configured member names, indexed by the role's integer value 0 to 3; the two caches
// start empty.
State freshState()
{
    State s;
    for (int r = 0; r < 4; ++r)
        s.configured[r] = CdmsSettings::member(cdmsMemberKey(CdmsMemberRole(r)));
    return s;
}

// The member of `object` for `role`: from INVSIG.INI [CDMS] or the rule over
// its type information; none chosen ends the retrieval (before any write).
QString memberFor(State& state, CdmsMemberRole role, const Object& object, const QString& role_)
{
    // An object whose type key is empty is never cached, so its member is chosen again from its
    // type information at each call. The key holds role and type, so PlacardText and DotText of
    // the same description type are two entries.
    const QString type = automation::typeKey(object.get());
    const QPair<int, QString> key{int(role), type};
    const auto known = !type.isEmpty() ? state.chosen.constFind(key) : state.chosen.constEnd();
    if (known != state.chosen.constEnd()) return *known;
    // The role's configured name from INVSIG.INI goes in with the object's described members; an
    // empty name in the result means no member could be chosen, and its problem text becomes the
    // exception.
    const CdmsMemberChoice choice =
        chooseCdmsMember(role, object.describe(role_), state.configured[int(role)]);
    // describeHere passes this exception on only when its text contains "INVSIG.INI [CDMS]"; any
    // other text becomes that product's failure instead.
    if (choice.name.isEmpty()) throw SourceError(choice.problem);
    if (!type.isEmpty()) state.chosen.insert(key, choice.name);
    return choice.name;
}

// Each override hands a lambda to the apartment thread through run() with the configured time-out.
// The lambdas capture the shared State, never `this`, so a call the thread is still running when
// this object is destroyed still has its state.
class AutomationComponents : public CdmsComponents {
public:
    // The member names and the time-out are read once, here; later changes to INVSIG.INI do not
    // reach this object.
    AutomationComponents()
        : m_state(std::make_shared<State>(freshState())), m_timeoutMs(CdmsSettings::callTimeoutMs())
    {
    }
    ~AutomationComponents() override { disconnect(); }

    // Steps run in this order on the apartment thread; a failing step stops the later ones, and a
    // component already created stays in the state for disconnect() to release.
    void connect() override
    {
        auto state = m_state;
        m_apartment.run(QStringLiteral("Connect"), m_timeoutMs, [state] {
            state->names = automation::createObject(NamesClass, QStringLiteral("the CDMS names "
                                                                               "component"));
            state->names.call(QStringLiteral("names component"), QStringLiteral("Connect"));
            state->dot =
                automation::createObject(DotClass, QStringLiteral("the CDMS DOT component"));
            state->dot.call(QStringLiteral("DOT component"), QStringLiteral("Connect"));
            // The placard table, read once, kept for every product.
            const Value table =
                state->dot.call(QStringLiteral("DOT component"), QStringLiteral("Placards"));
            state->placards = Object(table.toObject());
        });
    }

    // The flag travels in a shared pair, because the lambda may outlive this call; `useFilter` is
    // written back only after run() returns.
    QString listXml(QChar pattern, const QString& stateCode, bool& useFilter) override
    {
        auto state = m_state;
        auto result = std::make_shared<std::pair<QString, bool>>(QString(), useFilter);
        m_apartment.run(QStringLiteral("ListXML (pattern %1)").arg(pattern), m_timeoutMs,
                        [state, result, pattern, stateCode] {
                            // The component takes the flag by reference as a VARIANT_BOOL, so the
                            // bool is converted on the way in and read back on the way out.
                            VARIANT_BOOL filter = result->second ? VARIANT_TRUE : VARIANT_FALSE;
                            // The eight arguments in the order ListXML takes them; the four
                            // numbers go as four-byte integers and the last is an empty value.
                            Value fieldIds = Value::int4(15), source = Value::int4(1),
                                  withType = Value::int4(4), excluding = Value::int4(0),
                                  useFilterRef = Value::boolReference(&filter),
                                  patternText = Value::text(QString(pattern)),
                                  state_ = Value::text(stateCode), reserved = Value::empty();
                            const Value list = state->names.call(
                                QStringLiteral("names component"), QStringLiteral("ListXML"),
                                {&fieldIds, &source, &withType, &excluding, &useFilterRef,
                                 &patternText, &state_, &reserved});
                            result->first = list.toText(QStringLiteral("ListXML"));
                            // What the component left in the flag goes on.
                            result->second = filter != VARIANT_FALSE;
                        });
        useFilter = result->second;
        return result->first;
    }

    // Goes through describeAll with a one-name list, so a single product also has its call named
    // while it runs.
    CdmsProduct describe(const QString& productName) override
    {
        return describeAll({productName}).front();
    }

    // Every product in one handover to the apartment thread; each product's
    // calls have the time-out of one call, and are named when they hang.
    std::vector<CdmsProduct> describeAll(const QStringList& productNames) override
    {
        auto state = m_state;
        // One default CdmsProduct per name, filled by index inside the lambda; the vector is
        // shared because the lambda may outlive this call.
        auto out = std::make_shared<std::vector<CdmsProduct>>(size_t(productNames.size()));
        // The marker is taken on the caller's thread and renames the running call before each
        // product, so a hang is reported as Item followed by that product's name.
        const auto mark = m_apartment.callMarker();
        m_apartment.run(QStringLiteral("Item"), m_timeoutMs, [state, out, productNames, mark] {
            for (qsizetype i = 0; i < productNames.size(); ++i) {
                mark(QStringLiteral("Item (%1)").arg(productNames[i]));
                // A failed call only fills this product's failure; only a member that cannot be
                // chosen throws, which ends the whole batch and returns none of its rows.
                describeHere(*state, (*out)[size_t(i)], productNames[i]);
            }
        });
        return *out;
    }

    void disconnect() noexcept override
    {
        // Returns at once when givenUp() reports true, or when neither component exists, e.g.
        // connect() was never called or its first createObject failed.
        if (m_apartment.givenUp() || (!m_state->names && !m_state->dot)) return;
        auto state = m_state;
        // Everything run() throws is caught here: an exception leaving this noexcept function
        // would call std::terminate.
        try {
            m_apartment.run(QStringLiteral("Disconnect"), m_timeoutMs, [state] {
                // Each component's Disconnect, names first; its failure is
                // no news. Released here, on their own thread.
                for (Object* o : {&state->names, &state->dot}) {
                    try {
                        // Skips a component that was never created.
                        if (*o) o->call(QStringLiteral("component"), QStringLiteral("Disconnect"));
                    } catch (...) {
                    }
                }
                state->placards.reset();
                state->names.reset();
                state->dot.reset();
            });
        } catch (...) {
            // A Disconnect that does not return is left to the process's end.
        }
    }

    QString name() const override { return QStringLiteral("CDMS components (COM)"); }
    QString kind() const override { return QStringLiteral("COM"); }

private:
    // The product's calls, in the Part's order, on the apartment thread. A
    // failed call ends the product there; a member that cannot be chosen
    // ends the retrieval.
    static void describeHere(State& state, CdmsProduct& out, const QString& productName)
    {
        // Declared outside the try so the later steps can use the entry.
        Object entry;
        try {
            Value name = Value::text(productName);
            entry = Object(state.names
                               .call(QStringLiteral("names component"), QStringLiteral("Item"),
                                     {&name}, &state.ids)
                               .toObject());
            // An empty result is turned into a SourceError so it takes the same failure path as a
            // failed call.
            if (!entry) throw SourceError(QStringLiteral("Item gave no entry"));
        } catch (const SourceError& e) {
            out.failure = e.text();
            return;
        }
        // Outside any try: a names-entry member that cannot be chosen leaves describeHere and ends
        // the retrieval.
        const QString common = memberFor(state, CdmsMemberRole::CommonName, entry,
                                         QStringLiteral("names entry (_CNameEntry)"));
        try {
            out.commonName = entry.call(QStringLiteral("names entry"), common, {}, &state.ids)
                                 .toText(QStringLiteral("the common name"));
        } catch (const SourceError& e) {
            out.failure = e.text();
            return;
        }
        // Set only after the common name is read, so a failure reading it leaves Reached::Nothing.
        out.reached = CdmsProduct::Reached::Entry;
        try {
            // The names entry itself is the argument of the DOT component's Item.
            Value entryArg = Value::object(entry.get());
            const Object record(state.dot
                                    .call(QStringLiteral("DOT component"), QStringLiteral("Item"),
                                          {&entryArg}, &state.ids)
                                    .toObject());
            if (!record) throw SourceError(QStringLiteral("Item gave no DOT record"));
            const QString descriptions = memberFor(state, CdmsMemberRole::Descriptions, record,
                                                   QStringLiteral("DOT record (_CProductDot)"));
            const Object list(
                record.call(QStringLiteral("DOT record"), descriptions, {}, &state.ids).toObject());
            if (!list) throw SourceError(QStringLiteral("the DOT record gave no descriptions"));
            // Entry 1, as an integer: the list's Item, else its default member.
            Value one = Value::int4(1);
            // has() looks for an Item member with the cached identifiers; without one, the default
            // member is invoked with the same argument 1.
            const Object first(
                list.has(QStringLiteral("Item"), &state.ids)
                    ? list.call(QStringLiteral("DOT descriptions"), QStringLiteral("Item"), {&one},
                                &state.ids)
                          .toObject()
                    : list.callDefault(QStringLiteral("DOT descriptions"), {&one}).toObject());
            if (!first) throw SourceError(QStringLiteral("the DOT record has no description 1"));
            const QString placardText = memberFor(state, CdmsMemberRole::PlacardText, first,
                                                  QStringLiteral("DOT description"));
            const QString dotText =
                memberFor(state, CdmsMemberRole::DotText, first, QStringLiteral("DOT description"));
            // The placard table read in connect() is the placard-text member's argument.
            Value table = Value::object(state.placards.get());
            out.placard =
                first.call(QStringLiteral("DOT description"), placardText, {&table}, &state.ids)
                    .toText(QStringLiteral("the placard text"));
            out.dotText = first.call(QStringLiteral("DOT description"), dotText, {}, &state.ids)
                              .toText(QStringLiteral("the DOT text"));
            // Reached only after both texts are read.
            out.reached = CdmsProduct::Reached::Description;
        } catch (const SourceError& e) {
            // (A member that cannot be chosen is no product's failure.)
            if (e.text().contains(QLatin1String("INVSIG.INI [CDMS]"))) throw;
            // Both DOT values are cleared, so a failure after the placard was read leaves no
            // half-filled description; the common name and Reached::Entry stay.
            out.placard.clear();
            out.dotText.clear();
            out.failure = e.text();
        }
    }

    std::shared_ptr<State> m_state;
    int m_timeoutMs;
    // Members are destroyed in reverse order, so the apartment goes before this object's reference
    // to the state; the destructor body's disconnect() runs before either.
    Apartment m_apartment;
};

} // namespace

bool registered()
{
    return automation::classRegistered(NamesClass);
}

// Construction reads settings but creates no COM object; the components are created by connect().
std::unique_ptr<CdmsComponents> make()
{
    return std::make_unique<AutomationComponents>();
}

// Runs on an Apartment of its own with the configured call time-out. What was listed before a
// failure or a time-out stays in the text, followed by a "Stopped:" line.
QString describeMembers()
{
    // Written by the task, read here under the lock: a task given up may
    // still write when its hung call returns.
    struct Listing {
        std::mutex mutex;
        QString text;
        void add(const QString& more)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            text += more;
        }
    };
    // Shared, so the lambda can keep adding after this function has given up waiting on it.
    auto listing = std::make_shared<Listing>();
    Apartment apartment;
    try {
        apartment.run(
            QStringLiteral("the members' listing"), CdmsSettings::callTimeoutMs(), [listing] {
                // Appends one object's interface and members, one block per object, each ending in
                // a newline.
                auto say = [&](const Object& o, const QString& role) {
                    listing->add(describeCdmsObject(o.describe(role)) + QLatin1Char('\n'));
                };
                Object names = automation::createObject(NamesClass, QStringLiteral("the CDMS names "
                                                                                   "component"));
                say(names, QStringLiteral("names component %1").arg(QLatin1String(NamesClass)));
                Object dot =
                    automation::createObject(DotClass, QStringLiteral("the CDMS DOT component"));
                say(dot, QStringLiteral("DOT component %1").arg(QLatin1String(DotClass)));
                // Connect comes after the two components are described, so their members are
                // listed even when connecting fails.
                names.call(QStringLiteral("names component"), QStringLiteral("Connect"));
                dot.call(QStringLiteral("DOT component"), QStringLiteral("Connect"));
                const Object placards(
                    dot.call(QStringLiteral("DOT component"), QStringLiteral("Placards"))
                        .toObject());
                say(placards, QStringLiteral("placard table"));
                // A product to meet the others through: the first of the lists.
                QString product;
                // Starts false and is passed by reference, so what the component leaves in it goes
                // into the next pattern's call.
                VARIANT_BOOL filter = VARIANT_FALSE;
                // Each upper-case letter, then each digit, with the state code "MN", until a list
                // names a product.
                for (QChar p : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
                    Value a = Value::int4(15), b = Value::int4(1), c = Value::int4(4),
                          d = Value::int4(0), f = Value::boolReference(&filter),
                          pattern = Value::text(QString(p)),
                          state = Value::text(QStringLiteral("MN")), reserved = Value::empty();
                    const QString list =
                        names
                            .call(QStringLiteral("names component"), QStringLiteral("ListXML"),
                                  {&a, &b, &c, &d, &f, &pattern, &state, &reserved})
                            .toText(QStringLiteral("ListXML"));
                    // A plain text search, not an XML parser: for <row Product="A &amp; B" ...>
                    // the name starts 9 characters after the match (the length of Product=") and
                    // ends at the next quote, giving A & B once the entities are undone; only
                    // &apos; and &amp; are undone.
                    const qsizetype at = list.indexOf(QLatin1String("Product=\""));
                    if (at < 0) continue;
                    const qsizetype from = at + 9;
                    product = list.mid(from, list.indexOf(QLatin1Char('"'), from) - from);
                    product.replace(QLatin1String("&apos;"), QLatin1String("'"));
                    product.replace(QLatin1String("&amp;"), QLatin1String("&"));
                    break;
                }
                if (product.isEmpty()) {
                    listing->add(
                        QStringLiteral("(no product listed: the entry and DOT objects were not "
                                       "reached)\n"));
                    return;
                }
                listing->add(QStringLiteral("(met through product %1)\n\n").arg(product));
                // No configured member names and empty caches, unlike the State of a retrieval,
                // which freshState() fills.
                State state;
                Value name = Value::text(product);
                const Object entry(
                    names.call(QStringLiteral("names component"), QStringLiteral("Item"), {&name})
                        .toObject());
                say(entry, QStringLiteral("names entry"));
                Value entryArg = Value::object(entry.get());
                const Object record(
                    dot.call(QStringLiteral("DOT component"), QStringLiteral("Item"), {&entryArg})
                        .toObject());
                say(record, QStringLiteral("DOT record"));
                const QString descriptions = memberFor(state, CdmsMemberRole::Descriptions, record,
                                                       QStringLiteral("DOT record"));
                const Object list(
                    record.call(QStringLiteral("DOT record"), descriptions).toObject());
                say(list, QStringLiteral("DOT descriptions"));
                Value one = Value::int4(1);
                const Object first(
                    list.has(QStringLiteral("Item"))
                        ? list.call(QStringLiteral("DOT descriptions"), QStringLiteral("Item"),
                                    {&one})
                              .toObject()
                        : list.callDefault(QStringLiteral("DOT descriptions"), {&one}).toObject());
                say(first, QStringLiteral("DOT description"));
                // Failures of Disconnect are ignored; the local objects are released when the
                // lambda ends, on the apartment thread.
                for (Object* o : {&names, &dot}) {
                    try {
                        o->call(QStringLiteral("component"), QStringLiteral("Disconnect"));
                    } catch (const Error&) {
                    }
                }
            });
    } catch (const Error& e) {
        listing->add(QStringLiteral("Stopped: %1\n").arg(e.text()));
    }
    // The lock is needed because a task that was given up may still be adding when its hung call
    // returns.
    const std::lock_guard<std::mutex> lock(listing->mutex);
    return listing->text;
}

} // namespace zelvaro::cdmsautomation
