#pragma once
// Seams through which tests replace a modal step (a dialog, a file question). A hook hangs on
// the application object rather than in a global: it lives and dies with the application.

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <utility>

template <typename Function>
class AppHook : public QObject {
public:
    explicit AppHook(QObject* parent) : QObject(parent) {}
    Function function;
};

// The installed hook of that name, or an empty function when there is none.
template <typename Function>
Function InstalledAppHook(const QString& name) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return {};
    }
    const auto* hook = dynamic_cast<const AppHook<Function>*>(
        app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    return hook != nullptr ? hook->function : Function{};
}

// Installs function under name (an empty one removes the hook); returns the previous one.
template <typename Function>
Function ReplaceAppHook(const QString& name, Function function) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return {};
    }
    auto* hook = dynamic_cast<AppHook<Function>*>(
        app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (hook == nullptr) {
        hook = new AppHook<Function>(app);
        hook->setObjectName(name);
    }
    return std::exchange(hook->function, std::move(function));
}
