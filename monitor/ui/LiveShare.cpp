/*
 * Builds a live server and the session listener that feeds it as a pair, and takes them down in
 * the reverse order. Start makes the server first, because the feed is built on its viewers, and
 * registers the feed only once the server listens. The status texts are computed from the running
 * server on each call, so no count is kept here.
 */
#include "monitor/ui/LiveShare.h"

#include <QHostAddress>
#include <QTextStream>

#include "live/LiveExposure.h"
#include "live/LiveServer.h"
#include "monitor/core/LiveFeed.h"
#include "monitor/core/MonitorSession.h"
#include "monitor/core/ProgramName.h"
#include "monitor/core/StatusText.h"

CLiveShare::CLiveShare(MonitorSession& session, QObject* parent)
    : QObject(parent), m_session(session) {}

CLiveShare::~CLiveShare() {
    Stop();
}

bool CLiveShare::Start(const LiveEndpoint& endpoint, const std::vector<std::string>& origins) {
    // The old server goes first, so an endpoint it holds is free again; a failed restart leaves
    // nothing shared.
    Stop();
    LiveServerSettings settings;
    settings.address = QHostAddress(QString::fromStdString(FormatDottedAddress(endpoint.address)));
    settings.port = static_cast<quint16>(endpoint.port);
    settings.extraOrigins = origins;
    // Held locally until it listens: on failure it dies on return, and m_server stays null.
    auto server = std::make_unique<LiveServer>(kProgramName);
    if (!server->Listen(settings)) {
        m_error = server->ErrorText();
        return false;
    }
    m_error.clear();
    m_exposure.clear();
    for (const std::string& line :
         LiveExposureLines(endpoint.address, server->Port(), UpInterfaceAddresses())) {
        m_exposure.append(QString::fromStdString(line));
    }
    if (!m_exposure.isEmpty()) {
        QTextStream err(stderr);
        err << "Korvalis: " << m_exposure.join(QLatin1Char('\n')) << Qt::endl;
    }
    m_server = std::move(server);
    // The callback reaches through m_server, so the feed must be gone before the server is.
    m_feed = std::make_unique<LiveFeed>(m_server->Viewers(), [this] { m_server->SendSoon(); });
    m_session.AddListener(m_feed.get());
    connect(m_server.get(), &LiveServer::ViewerCountChanged, this, &CLiveShare::StatusChanged);
    emit StatusChanged();
    return true;
}

void CLiveShare::Stop() {
    if (!m_server) {
        return;
    }
    // The session must let go of the feed before it is destroyed, and the feed of the server.
    m_session.RemoveListener(m_feed.get());
    m_feed.reset();
    m_server->Close();
    m_server.reset();
    m_exposure.clear();
    emit StatusChanged();
}

bool CLiveShare::IsServing() const {
    return m_server != nullptr && m_server->IsListening();
}

QString CLiveShare::EndpointText() const {
    return m_server ? m_server->AddressText() : QString();
}

QString CLiveShare::ExposureText() const {
    return IsServing() ? m_exposure.join(QLatin1Char('\n')) : QString();
}

QString CLiveShare::StatusText() const {
    if (!IsServing()) {
        return {};
    }
    return QString::fromStdString(LiveText(m_server->ViewerCount(), EndpointText().toStdString()));
}

QStringList CLiveShare::StatusTexts() const {
    QStringList texts;
    if (IsServing()) {
        for (const std::string& form :
             LiveForms(m_server->ViewerCount(), EndpointText().toStdString())) {
            texts.append(QString::fromStdString(form));
        }
    }
    return texts;
}
