#include "settings/vista/finestra_impostazioni.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusFrame>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <utility>

#include "settings/vista/contrasto.h"
#include "settings/vista/impostazioni_view.h"

namespace ciarlino {
namespace {

// A plain top-level widget reads as a filler to screen readers; this one is the
// application's window, and says so.
QAccessibleInterface* accessibilitaFinestra(const QString& classe, QObject* oggetto) {
    if (classe != QLatin1String(FinestraImpostazioni::staticMetaObject.className()) || !oggetto ||
        !oggetto->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(oggetto), QAccessible::Window);
}

// The focused control's frame: a ring of the highlight colour around it, thick
// enough to be seen at a glance in light and dark palettes (the style's own mark
// is a faint line), with at least 3 : 1 against the window.
class CorniceFuoco final : public QFocusFrame {
public:
    explicit CorniceFuoco(QWidget* genitore) : QFocusFrame(genitore) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const QPalette& t = palette();
        const QColor colore = Contrasto::tintaVisibile(
            t.color(QPalette::Active, QPalette::Highlight), t.color(QPalette::Window), 3.0);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen penna(colore, spessore);
        p.setPen(penna);
        p.setBrush(Qt::NoBrush);
        const double mezzo = spessore / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(mezzo, mezzo, -mezzo, -mezzo), 3, 3);
    }

private:
    static constexpr double spessore = 2;
};

}  // namespace

FinestraImpostazioni::FinestraImpostazioni(std::function<void(Personaggio)> anteprima,
                                           QWidget* parent, std::unique_ptr<AvvioAlLogin> avvio)
    : QWidget(parent, Qt::Window) {
    static const bool fabbricaInstallata = [] {
        QAccessible::installFactory(&accessibilitaFinestra);
        return true;
    }();
    Q_UNUSED(fabbricaInstallata);
    if (!avvio) avvio = std::make_unique<AvvioXdg>(AvvioXdg::programmaPredefinito());
    setWindowTitle(QStringLiteral("Ciarlino — Impostazioni"));
    setAccessibleName(windowTitle());
    setFixedSize(520, 640);

    // Many apps make their list longer than its section: that list scrolls then.
    vista_ = new ImpostazioniView(std::move(anteprima), std::move(avvio), this);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(vista_);

    cornice_ = new CorniceFuoco(this);
    cornice_->hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ora) {
        cornice_->setWidget(ora && ora != this && isAncestorOf(ora) ? ora : nullptr);
    });

    auto* chiudi = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(chiudi, &QShortcut::activated, this, &QWidget::close);
    auto* esci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(esci, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

FinestraImpostazioni::~FinestraImpostazioni() {
    // Destroying the controls moves the focus: no frame for them any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void FinestraImpostazioni::mostra() {
    // Shown again while already open still brings in the apps seen meanwhile.
    if (isVisible()) vista_->ricaricaApp();
    show();
    raise();
    activateWindow();
}

}  // namespace ciarlino
