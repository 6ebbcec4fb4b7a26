#pragma once
// SIGINT and SIGTERM turned into a Qt signal on the UI thread: the handler only writes a byte
// to a pipe, and a socket notifier reads it once the event loop runs.

#include <QObject>

class QSocketNotifier;

class CStopSignals : public QObject {
    Q_OBJECT
public:
    explicit CStopSignals(QObject* parent = nullptr);
    ~CStopSignals() override;  // restores the default handlers

signals:
    void StopRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
    bool m_ownsPipe = false;
};
