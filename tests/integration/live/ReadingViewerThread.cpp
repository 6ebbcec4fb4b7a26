/*
 * Runs a group of reading viewers in a thread's own event loop and publishes their summed figures
 * through atomics that other threads may read at any time. Each total is stored separately, so a
 * reader may see totals from two different passes.
 */
#include "tests/integration/live/ReadingViewerThread.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <vector>

#include "tests/integration/live/ReadingViewer.h"

ReadingViewerThread::~ReadingViewerThread() {
    // The thread must have ended before the members that run() uses are destroyed.
    Stop();
}

void ReadingViewerThread::Stop() {
    quit();
    wait();
}

void ReadingViewerThread::run() {
    // Created inside run() so that their sockets belong to this thread and its event loop.
    std::vector<std::unique_ptr<ReadingViewer>> viewers;
    for (int i = 0; i < m_viewerCount; ++i) {
        viewers.push_back(std::make_unique<ReadingViewer>(m_url));
        viewers.back()->Open();
    }
    const auto copyFigures = [&] {
        int subscribed = 0;
        std::int64_t messages = 0;
        std::int64_t bytes = 0;
        for (const auto& viewer : viewers) {
            subscribed += viewer->Subscribed() ? 1 : 0;
            messages += viewer->Messages();
            bytes += viewer->Bytes();
        }
        m_subscribed = subscribed;
        m_messages = messages;
        m_bytes = bytes;
    };
    QTimer figures;
    QObject::connect(&figures, &QTimer::timeout, copyFigures);
    figures.start(20);
    exec();
    figures.stop();
    // The last figures, then an orderly close that the server sees.
    copyFigures();
    for (const auto& viewer : viewers) {
        viewer->Close();
    }
    // exec() has returned, so a local loop gives the closing handshakes 100 ms of event handling
    // before the viewers are destroyed.
    QEventLoop closing;
    QTimer::singleShot(100, &closing, &QEventLoop::quit);
    closing.exec();
}
