// A native Wayland window for the end-to-end tests of a Wayland session: a plain
// window in one flat colour, shown maximised, that tells on stdout, one line each,
// what reaches it, so that a test can see whether the overlay above it lets the
// user's clicks and keys through and leaves its focus alone:
//   "mostrata"          it has been drawn once
//   "fuoco si|no"       it gained or lost the keyboard focus
//   "clic X Y"          a button was pressed at (X, Y) in the window
//   "tasto TESTO"       a key that writes TESTO was pressed
// Run it with QT_QPA_PLATFORM=wayland.   finestra_nativa [#rrggbb]
#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

void riga(const QByteArray& testo) {
    std::fputs(testo.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Finestra final : public QWidget {
public:
    explicit Finestra(const QColor& colore) : colore_(colore) {
        setWindowTitle(QStringLiteral("finestra-nativa"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), colore_);
        if (!mostrata_) {
            mostrata_ = true;
            riga("mostrata");
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        riga("clic " + QByteArray::number(p.x()) + ' ' + QByteArray::number(p.y()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!e->text().isEmpty()) riga("tasto " + e->text().toUtf8());
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) riga("fuoco si");
        if (e->type() == QEvent::WindowDeactivate) riga("fuoco no");
        return QWidget::event(e);
    }

private:
    QColor colore_;
    bool mostrata_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("finestra-nativa"));
    const QColor colore(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("#5b7fa6"));
    Finestra finestra(colore.isValid() ? colore : QColor(0x5b, 0x7f, 0xa6));
    finestra.showMaximized();
    return QApplication::exec();
}
