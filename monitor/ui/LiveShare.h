#pragma once
// Sharing the session live ("Aibo > Share Live", --live): the WebSocket server for viewers and
// the session's listener that feeds it, started and stopped together. Viewers only watch: what
// they send changes their subscriptions and nothing else. Listening beyond loopback, it says
// once on standard error, and for as long in the live field's tooltip, that anyone who can
// reach the address watches, with the addresses to use when it listens on all of them.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "monitor/core/KorvalisOptions.h"

class LiveFeed;
class LiveServer;
class MonitorSession;

class CLiveShare : public QObject {
    Q_OBJECT
public:
    CLiveShare(MonitorSession& session, QObject* parent = nullptr);
    ~CLiveShare() override;

    // Listens at the endpoint; false when it cannot (ErrorText() says why). Beyond loopback it
    // writes the warning and the usable addresses to standard error.
    [[nodiscard]] bool Start(const LiveEndpoint& endpoint, const std::vector<std::string>& origins);
    // Closes every viewer's connection and stops listening.
    void Stop();
    [[nodiscard]] bool IsServing() const;
    [[nodiscard]] QString ErrorText() const { return m_error; }
    // "127.0.0.1:8765" with the port it really listens on.
    [[nodiscard]] QString EndpointText() const;
    // "live: 2 viewers at 127.0.0.1:8765"; empty while not serving.
    [[nodiscard]] QString StatusText() const;
    // That text, then its shorter forms for a narrow status bar; none while not serving.
    [[nodiscard]] QStringList StatusTexts() const;

    // The warning and the usable addresses, a line each; empty on loopback or when not serving.
    [[nodiscard]] QString ExposureText() const;

signals:
    void StatusChanged();

private:
    MonitorSession& m_session;
    std::unique_ptr<LiveServer> m_server;
    std::unique_ptr<LiveFeed> m_feed;
    QString m_error;
    QStringList m_exposure;  // the warning's lines while serving
};
