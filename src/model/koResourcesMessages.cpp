/*
 * Keeps one process-wide message logger in a function-local state: Logger() makes it on first use,
 * and it is released when its last subscriber leaves or at finalize. Pushed contexts form a chain,
 * since each new context is linked to the one that was innermost before it. LogMessage stamps each
 * message with the innermost context and hands it to a copy of the subscriber list. A context that
 * names an item subscribes to that item, so its description can be written late, on first request
 * or just before the item goes. The free logging functions check MessageLogActive first, and
 * TMessageContextScope pairs each push with a pop.
 */
#include "koResourcesMessages.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <vector>

namespace {
// Positional format: NameItem passes the item's name as argument 0 and the friendly type name as
// argument 1, so the type comes first and the name follows in parentheses.
const char* const SItemContext = "%1:s (%0:s)";

using TSubscriberList = std::vector<std::shared_ptr<IResourceMessageLogSubscriber>>;

// Declared ahead because TLoggerState holds a shared_ptr to it.
class TResourceMessageLogger;

// The unit's state: the logger (created on first use, released with its last subscriber) and the list
// of subscribers, which holds them alive.
struct TLoggerState {
    std::shared_ptr<TResourceMessageLogger> Logger;
    std::unique_ptr<TSubscriberList> Subscribers;
};

// A function-local static is built on first call, so any code that logs during static
// initialisation of another unit still finds the state.
TLoggerState& State()
{
    static TLoggerState state;
    return state;
}

class TResourceMessageLogger final : public IResourceMessageLogger, public IResourceMessageLog {
public:
    // Dropping FContext releases this logger's hold on the innermost pushed context and, through
    // each context's outer link, on the rest of the chain.
    ~TResourceMessageLogger() override
    {
        FContext.reset();
        if (State().Logger.get() == this) State().Logger.reset();
    }

    // The list is made on the first subscription; the same subscriber may appear more than once.
    void Subscribe(std::shared_ptr<IResourceMessageLogSubscriber> Subscriber) override
    {
        auto& subscribers = State().Subscribers;
        if (!subscribers) subscribers = std::make_unique<TSubscriberList>();
        subscribers->push_back(std::move(Subscriber));
    }

    // Only the first matching entry is removed, so a subscriber added twice has to unsubscribe
    // twice before the logger can go.
    void Unsubscribe(const std::shared_ptr<IResourceMessageLogSubscriber>& Subscriber) override
    {
        auto& subscribers = State().Subscribers;
        if (!subscribers) return;
        auto it = std::find(subscribers->begin(), subscribers->end(), Subscriber);
        if (it != subscribers->end()) subscribers->erase(it);
        if (subscribers->empty()) {
            subscribers.reset();
            State().Logger.reset(); // may destroy this logger: nothing may follow
        }
    }

    void LogMessage(const IResourceMessagePtr& Msg) override
    {
        // Being active implies that the subscriber list exists, so the copy below never
        // dereferences a null list.
        if (!MessageLogActive()) return;
        Msg->SetContext(FContext);
        // Copy, so a subscriber that leaves while being told does not disturb the walk.
        const TSubscriberList subscribers = *State().Subscribers;
        for (const auto& subscriber : subscribers) subscriber->LogMessage(Msg);
    }

    // Unlike LogMessage, this does not restamp the message: it keeps the context it was logged
    // with.
    void WithdrawMessage(const IResourceMessagePtr& Msg) override
    {
        if (!MessageLogActive()) return;
        const TSubscriberList subscribers = *State().Subscribers;
        for (const auto& subscriber : subscribers) subscriber->WithdrawMessage(Msg);
    }

    // Links the new context to the current innermost one and then makes it innermost. For example,
    // pushing A then B leaves B as innermost with A as its outer context and a count of 2.
    void PushContext(IResourceMessageContextPtr Context) override
    {
        Context->SetContext(FContext);
        FContext = std::move(Context);
        ++FContextCount;
    }

    // Requires an earlier push; it restores the popped context's outer link as innermost and hands
    // the popped context back to the caller.
    IResourceMessageContextPtr PopContext() override
    {
        ATELIER_ASSERT(FContextCount > 0);
        --FContextCount;
        IResourceMessageContextPtr result = FContext;
        FContext = result->GetContext();
        return result;
    }

    int ContextCount() const { return FContextCount; }

private:
    IResourceMessageContextPtr FContext;
    int FContextCount = 0;
};

// After the logger has been released, this makes a fresh one with an empty context stack.
std::shared_ptr<TResourceMessageLogger> Logger()
{
    auto& logger = State().Logger;
    if (!logger) logger = std::make_shared<TResourceMessageLogger>();
    return logger;
}
} // namespace

// TResourceMessageContext

TResourceMessageContext::TResourceMessageContext(const QString& ADescription, TCustomResourceItem* AResourceItem)
    : FResourceItem(AResourceItem), FDescription(ADescription)
{
    // The item is optional here, and the description is fixed, so the subscription only lets the
    // context learn when the item goes.
    if (FResourceItem) FResourceItem->Subscribe(this);
}

// The description is left empty until NameItem first runs, so items that never appear in a message
// never get their name formatted.
TResourceMessageContext::TResourceMessageContext(TCustomResourceItem* AResourceItem) : FResourceItem(AResourceItem)
{
    ATELIER_ASSERT(AResourceItem != nullptr);
    FNamesItem = true;
    FResourceItem->Subscribe(this);
}

TResourceMessageContext::TResourceMessageContext(const TResourceIdent& AType, const TResourceIdent& AName)
    : FNames(std::make_unique<std::pair<TResourceIdent, TResourceIdent>>(AType, AName))
{
}

// A type and name given up front take priority and are used only once, because FNames is dropped
// after it is formatted. An item is named at most once: clearing FNamesItem keeps the first text
// even if the item is renamed later.
void TResourceMessageContext::NameItem() const
{
    if (FNames) {
        FDescription = Format(QString::fromLatin1(SItemContext),
                              {ResourceIdentToString(FNames->second), ResourceTypeToFriendlyName(FNames->first)});
        FNames.reset();
        return;
    }
    // Also covers the description-only constructor, which never sets FNamesItem, so its given text
    // is never replaced.
    if (!FNamesItem || !FResourceItem) return;
    FNamesItem = false;
    FDescription = Format(QString::fromLatin1(SItemContext), {ResourceIdentToString(FResourceItem->Name()),
                                                              ResourceTypeToFriendlyName(FResourceItem->ResourceType())});
}

QString TResourceMessageContext::GetDescription() const
{
    NameItem();
    return FDescription;
}

TResourceMessageContext::~TResourceMessageContext()
{
    // Gone unasked: nothing needs its name.
    FNamesItem = false;
    if (FResourceItem) FResourceItem->Unsubscribe(this);
}

void TResourceMessageContext::SetContext(IResourceMessageContextPtr Context)
{
    if (Context != FContext) FContext = std::move(Context);
}

// rnRemoved and rnUnsubscribe still find the item readable, so the name is taken then. After
// rnUnsubscribe, GetResourceItem returns nullptr and CanTrack turns false for messages stamped
// with this context.
void TResourceMessageContext::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    if (Item != FResourceItem) return;
    if (Notification == rnUnsubscribe || Notification == rnRemoved) NameItem();
    if (Notification == rnUnsubscribe) FResourceItem = nullptr;
}

// TResourceMessage

TResourceMessage::TResourceMessage(const QString& AMessage, TResourceMessageKind AKind) : FKind(AKind), FMessage(AMessage) {}

void TResourceMessage::SetContext(IResourceMessageContextPtr Context)
{
    if (Context != FContext) FContext = std::move(Context);
}

// Only the innermost context is asked; outer contexts that still know their items do not count.
bool TResourceMessage::CanTrack() const { return FContext && FContext->GetResourceItem() != nullptr; }

TResourceMessageItem::TResourceMessageItem(const QString& AMessage, QObject* AItem, TResourceMessageKind AKind)
    : TResourceMessage(AMessage, AKind), FItem(AItem)
{
}

// Unit functions

std::shared_ptr<IResourceMessageLogger> MessageLogger() { return Logger(); }

// Returns the same object as MessageLogger, seen through the logging interface.
std::shared_ptr<IResourceMessageLog> MessageLog() { return Logger(); }

// Never creates the logger, so checking is free when nothing has been set up.
bool MessageLogActive()
{
    const auto& state = State();
    return state.Logger && state.Subscribers && !state.Subscribers->empty();
}

// The item's context exists only for this one message. The pop in the catch keeps the stack
// balanced before the exception is rethrown.
void LogMessage(const QString& Msg, TResourceMessageKind Kind, TCustomResourceItem* Item)
{
    if (!MessageLogActive()) return;
    std::shared_ptr<TResourceMessageLogger> logger = Logger();
    if (Item) logger->PushContext(std::make_shared<TResourceMessageContext>(Item));
    try {
        logger->LogMessage(std::make_shared<TResourceMessage>(Msg, Kind));
    } catch (...) {
        if (Item) logger->PopContext();
        throw;
    }
    if (Item) logger->PopContext();
}

void LogResourceMessage(const IResourceMessagePtr& Msg)
{
    if (MessageLogActive()) MessageLog()->LogMessage(Msg);
}

void WithdrawResourceMessage(const IResourceMessagePtr& Msg)
{
    // A null message is ignored.
    if (Msg && MessageLogActive()) MessageLog()->WithdrawMessage(Msg);
}

void PushMessageContextDesc(const QString& Description, TCustomResourceItem* Item)
{
    // Unlike logging, pushing is not gated on an active log: it creates the logger if none exists,
    // so contexts pushed before anyone subscribes still sit on the stack.
    Logger()->PushContext(std::make_shared<TResourceMessageContext>(Description, Item));
}

void PushMessageContext(TCustomResourceItem* Item) { Logger()->PushContext(std::make_shared<TResourceMessageContext>(Item)); }

void PushMessageContext(const TResourceIdent& Type, const TResourceIdent& Name)
{
    Logger()->PushContext(std::make_shared<TResourceMessageContext>(Type, Name));
}

void PopMessageContext() { Logger()->PopContext(); }

// FExceptions is captured at construction. If more exceptions are in flight now, the scope is
// being left by unwinding, so a throwing pop is swallowed, because a second exception during
// unwinding would terminate the program. Otherwise a failing pop propagates, which noexcept(false)
// permits.
TMessageContextScope::~TMessageContextScope() noexcept(false)
{
    if (std::uncaught_exceptions() > FExceptions) {
        try {
            PopMessageContext();
        } catch (...) {
        }
    } else {
        PopMessageContext();
    }
}

// Subscribers are dropped before the logger.
void koResourcesMessages_Finalize()
{
    State().Subscribers.reset();
    State().Logger.reset();
}
