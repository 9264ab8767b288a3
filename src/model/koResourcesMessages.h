// The message log: model code reports problems that need not stop an operation. The log keeps nothing;
// it stamps each message with the innermost of a stack of contexts (the file being loaded, the item
// being read) and hands it to its subscribers, or drops it when nobody listens.
#pragma once

#include "koResourcesItem.h"

#include <QPointer>
#include <QString>
#include <memory>

class TCustomResourceItem;
class TCustomResourceModuleFiler;

enum TResourceMessageKind { rmInfo, rmWarning, rmError };

class IResourceMessageContext {
public:
    virtual ~IResourceMessageContext() = default;
    virtual std::shared_ptr<IResourceMessageContext> GetContext() const = 0; // the outer context
    virtual void SetContext(std::shared_ptr<IResourceMessageContext> Context) = 0;
    virtual TCustomResourceItem* GetResourceItem() const = 0; // nullptr once the item is gone
    virtual QString GetDescription() const = 0;
};
using IResourceMessageContextPtr = std::shared_ptr<IResourceMessageContext>;

class IResourceMessage {
public:
    virtual ~IResourceMessage() = default;
    virtual IResourceMessageContextPtr GetContext() const = 0;
    virtual void SetContext(IResourceMessageContextPtr Context) = 0;
    virtual TResourceMessageKind GetKind() const = 0;
    virtual QString GetMessage() const = 0;
    virtual bool CanTrack() const = 0;
};
using IResourceMessagePtr = std::shared_ptr<IResourceMessage>;

class IResourceMessageItem : public virtual IResourceMessage {
public:
    // The element the message is about (not owned).
    virtual QObject* GetItem() const = 0;
};

class IResourceMessageLogSubscriber {
public:
    virtual ~IResourceMessageLogSubscriber() = default;
    virtual void LogMessage(const IResourceMessagePtr& Msg) = 0;
    // A message told before that is no longer true (what it was about changed back): a subscriber that
    // lists messages takes it out.
    virtual void WithdrawMessage(const IResourceMessagePtr&) {}
};

class IResourceMessageLog {
public:
    virtual ~IResourceMessageLog() = default;
    virtual void LogMessage(const IResourceMessagePtr& Msg) = 0;
    virtual void WithdrawMessage(const IResourceMessagePtr& Msg) = 0;
    virtual void PushContext(IResourceMessageContextPtr Context) = 0;
    virtual IResourceMessageContextPtr PopContext() = 0;
};

class IResourceMessageLogger {
public:
    virtual ~IResourceMessageLogger() = default;
    // The logger keeps its subscribers alive; one added twice is told twice.
    virtual void Subscribe(std::shared_ptr<IResourceMessageLogSubscriber> Subscriber) = 0;
    virtual void Unsubscribe(const std::shared_ptr<IResourceMessageLogSubscriber>& Subscriber) = 0;
};

class TResourceMessageContext : public IResourceMessageContext, public IResourceItemNotification {
public:
    TResourceMessageContext(const QString& ADescription, TCustomResourceItem* AResourceItem);
    // The description names the item: "Dialog (#101)".
    explicit TResourceMessageContext(TCustomResourceItem* AResourceItem);
    // The description names a resource not made yet, as the item would: written when first asked.
    TResourceMessageContext(const TResourceIdent& AType, const TResourceIdent& AName);
    ~TResourceMessageContext() override;
    TResourceMessageContext(const TResourceMessageContext&) = delete;
    TResourceMessageContext& operator=(const TResourceMessageContext&) = delete;

    IResourceMessageContextPtr GetContext() const override { return FContext; }
    void SetContext(IResourceMessageContextPtr Context) override;
    TCustomResourceItem* GetResourceItem() const override { return FResourceItem; }
    QString GetDescription() const override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // A context names the item; a message's element is held weakly.
    bool HoldsDecodedData() const override { return false; }

private:
    IResourceMessageContextPtr FContext;
    TCustomResourceItem* FResourceItem = nullptr;
    // A context naming its item is made for every item a reader reads and seldom asked: the name is
    // written when first asked, or as the item goes, so that it still names it then.
    mutable QString FDescription;
    mutable bool FNamesItem = false;
    // Of a resource named before its item is made.
    mutable std::unique_ptr<std::pair<TResourceIdent, TResourceIdent>> FNames;
    void NameItem() const;
};

class TResourceMessage : public virtual IResourceMessage {
public:
    TResourceMessage(const QString& AMessage, TResourceMessageKind AKind);
    IResourceMessageContextPtr GetContext() const override { return FContext; }
    void SetContext(IResourceMessageContextPtr Context) override;
    TResourceMessageKind GetKind() const override { return FKind; }
    QString GetMessage() const override { return FMessage; }
    // True when the innermost context still knows its item.
    bool CanTrack() const override;

private:
    IResourceMessageContextPtr FContext;
    TResourceMessageKind FKind;
    QString FMessage;
};

class TResourceMessageItem : public TResourceMessage, public IResourceMessageItem {
public:
    TResourceMessageItem(const QString& AMessage, QObject* AItem, TResourceMessageKind AKind);
    QObject* GetItem() const override { return FItem.data(); }

private:
    // Messages outlive what they are about: a control deleted since leaves none to navigate to.
    QPointer<QObject> FItem;
};

// Unit functions: what model code calls.
std::shared_ptr<IResourceMessageLogger> MessageLogger();
std::shared_ptr<IResourceMessageLog> MessageLog();
bool MessageLogActive();
void LogMessage(const QString& Msg, TResourceMessageKind Kind, TCustomResourceItem* Item = nullptr);
void LogResourceMessage(const IResourceMessagePtr& Msg);
void WithdrawResourceMessage(const IResourceMessagePtr& Msg);
void PushMessageContextDesc(const QString& Description, TCustomResourceItem* Item = nullptr);
void PushMessageContext(TCustomResourceItem* Item);
void PushMessageContext(const TResourceIdent& Type, const TResourceIdent& Name);
void PopMessageContext();

// Pushes a context for a scope and pops it however the scope is left.
class TMessageContextScope {
public:
    explicit TMessageContextScope(TCustomResourceItem* Item) { PushMessageContext(Item); }
    // Names the resource of that type and name ("Dialog (#101)") when a message asks.
    TMessageContextScope(const TResourceIdent& Type, const TResourceIdent& Name) { PushMessageContext(Type, Name); }
    TMessageContextScope(const QString& Description, TCustomResourceItem* Item = nullptr)
    {
        PushMessageContextDesc(Description, Item);
    }
    ~TMessageContextScope() noexcept(false);
    TMessageContextScope(const TMessageContextScope&) = delete;
    TMessageContextScope& operator=(const TMessageContextScope&) = delete;

private:
    int FExceptions = std::uncaught_exceptions();
};

// Reports long operations: stage begin (current 0, max the total), progress, end.
enum TResourceProgressStage { psBegin, psProgress, psEnd };
using TResourceProgress = std::function<void(TCustomResourceModuleFiler* Sender, TResourceProgressStage Stage, int CurrentProgress,
                                             int MaxProgress, const QString& Msg, void* ProgressContext)>;

void koResourcesMessages_Finalize();
