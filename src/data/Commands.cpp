/*
 * Implements two commands that pair an action with an optional condition and differ in Execute:
 * DCommand tests the condition again before running, DelegateCommand runs regardless. In both, a
 * missing condition counts as true and a missing action makes Execute do nothing.
 */
#include "Commands.h"

namespace Veltora::Data {

DCommand::DCommand(std::function<void()> executeMethod, std::function<bool()> canExecute, QObject *parent)
    : CommandBase(parent)
    , CanExecuteFunc(std::move(canExecute))
{
    // An empty method must leave Action empty: a wrapper around it would pass the test in Execute
    // and then throw std::bad_function_call.
    if (executeMethod)
        Action = [m = std::move(executeMethod)](const QVariant &) { m(); };
}

DCommand::DCommand(std::function<void(const QVariant &)> action, std::function<bool()> canExecute, QObject *parent)
    : CommandBase(parent)
    , CanExecuteFunc(std::move(canExecute))
    , Action(std::move(action))
{
}

bool DCommand::CanExecute(const QVariant &) const
{
    return !CanExecuteFunc || CanExecuteFunc();
}

void DCommand::Execute(const QVariant &parameter)
{
    if ((!CanExecuteFunc || CanExecuteFunc()) && Action)
        Action(parameter);
}

DelegateCommand::DelegateCommand(std::function<void()> execute, std::function<bool()> canExecute, QObject *parent)
    : CommandBase(parent)
    , _execute(std::move(execute))
    , _canExecute(std::move(canExecute))
{
}

bool DelegateCommand::CanExecute(const QVariant &) const
{
    return !_canExecute || _canExecute();
}

void DelegateCommand::Execute(const QVariant &)
{
    if (_execute)
        _execute();
}

} // namespace Veltora::Data
