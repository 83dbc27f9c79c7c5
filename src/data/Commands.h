#pragma once

// Commands that wrap actions for buttons.

#include <QObject>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace Veltora::Data {

// The command interface the buttons bind to.
class CommandBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE virtual bool CanExecute(const QVariant &parameter) const = 0;
    Q_INVOKABLE virtual void Execute(const QVariant &parameter) = 0;
signals:
    void CanExecuteChanged();
};

// Runs its action only when the condition (if any) allows it.
class DCommand : public CommandBase
{
    Q_OBJECT
public:
    explicit DCommand(std::function<void()> executeMethod, std::function<bool()> canExecute = {}, QObject *parent = nullptr);
    explicit DCommand(std::function<void(const QVariant &)> action, std::function<bool()> canExecute = {},
                      QObject *parent = nullptr);

    bool CanExecute(const QVariant &parameter) const override;
    void Execute(const QVariant &parameter) override;
    void FirePropertyChanged() { emit CanExecuteChanged(); }

    std::function<bool()> CanExecuteFunc;
    std::function<void(const QVariant &)> Action;
};

// Runs its action with the parameter converted to T, whatever the condition
// says (the condition only answers CanExecute).
template<class T>
class RelayCommand : public CommandBase
{
public:
    explicit RelayCommand(std::function<void(T)> execute, std::function<bool()> canExecute = {}, QObject *parent = nullptr)
        : CommandBase(parent)
        , _execute(std::move(execute))
        , _canExecute(std::move(canExecute))
    {
        if (!_execute)
            throw std::invalid_argument("execute");
    }

    bool CanExecute(const QVariant &) const override { return !_canExecute || _canExecute(); }
    void Execute(const QVariant &parameter) override { _execute(parameter.value<T>()); }
    void RaiseCanExecuteChanged() { emit CanExecuteChanged(); }

private:
    std::function<void(T)> _execute;
    std::function<bool()> _canExecute;
};

// Runs its parameterless action; neither the parameter nor the condition is
// consulted by Execute.
class DelegateCommand : public CommandBase
{
    Q_OBJECT
public:
    explicit DelegateCommand(std::function<void()> execute, std::function<bool()> canExecute = {}, QObject *parent = nullptr);

    bool CanExecute(const QVariant &parameter) const override;
    void Execute(const QVariant &parameter) override;
    void RaiseCanExecuteChanged() { emit CanExecuteChanged(); }

private:
    std::function<void()> _execute;
    std::function<bool()> _canExecute;
};

} // namespace Veltora::Data
