#pragma once
// Escape held down, as the application-wide stop-key filter sees it, and let go again.

#include <QTest>
#include <QWidget>

class StopKey {
public:
    void Hold() {
        m_target.show();
        QTest::keyPress(&m_target, Qt::Key_Escape);
        m_held = true;
    }
    void Release() {
        if (m_held) {
            QTest::keyRelease(&m_target, Qt::Key_Escape);
            m_held = false;
        }
    }
    [[nodiscard]] bool Held() const { return m_held; }
    // A widget to tie timers to, so they die with the key.
    [[nodiscard]] QWidget* Target() { return &m_target; }

private:
    QWidget m_target;
    bool m_held = false;
};
