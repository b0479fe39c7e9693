#pragma once

#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <type_traits>

// Handlers are found by name: the event of a member is handled by the method named after the member
// and the event joined by "_" (Tab3BBTasks_Action) on the object that owns the member's page. Handler
// methods are Q_INVOKABLE, so the binding needs no list of its own beside the layout table.
namespace zelt::ui {

// Reports every handler call by name; for diagnostics and tests.
class HandlerTrace : public QObject
{
    Q_OBJECT

signals:
    void invoked(const QString &handler);
};

// One bound handler. Calls run directly on the calling thread.
class Handler
{
public:
    Handler() = default;
    Handler(QObject *owner, const QMetaMethod &method, HandlerTrace *trace)
        : m_owner(owner), m_method(method), m_trace(trace)
    {}

    bool isBound() const { return m_owner && m_method.isValid(); }
    QString name() const { return QString::fromLatin1(m_method.name()); }

    // Calls a handler that returns nothing.
    template <typename... Args> void operator()(const Args &...args) const
    {
        if (!isBound())
            return;
        report();
        m_method.invoke(m_owner.data(), Qt::DirectConnection, argument(args)...);
    }

    // Calls a handler that returns a value; fallback when it is not bound.
    template <typename Result, typename... Args> Result call(Result fallback, const Args &...args) const
    {
        if (!isBound())
            return fallback;
        report();
        Result result = fallback;
        m_method.invoke(m_owner.data(), Qt::DirectConnection,
                        QGenericReturnArgument(QMetaType::fromType<Result>().name(), &result),
                        argument(args)...);
        return result;
    }

    // Whether method has the signature Result(Args...), compared by the types' meta types.
    template <typename Result, typename... Args> static bool hasSignature(const QMetaMethod &method)
    {
        const QMetaType expected[] = {QMetaType::fromType<std::remove_cvref_t<Args>>()..., QMetaType()};
        if (method.returnMetaType() != QMetaType::fromType<Result>() ||
            method.parameterCount() != int(sizeof...(Args)))
            return false;
        for (int i = 0; i < method.parameterCount(); ++i) {
            if (method.parameterMetaType(i) != expected[i])
                return false;
        }
        return true;
    }

private:
    template <typename T> static QGenericArgument argument(const T &value)
    {
        return QGenericArgument(QMetaType::fromType<T>().name(), &value);
    }

    void report() const
    {
        if (m_trace)
            emit m_trace->invoked(name());
    }

    QPointer<QObject> m_owner;
    QMetaMethod m_method;
    QPointer<HandlerTrace> m_trace;
};

// The method of owner's class with that name (any signature), or an invalid one.
QMetaMethod findHandler(const QObject *owner, const QString &name);

} // namespace zelt::ui
