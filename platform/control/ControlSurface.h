#pragma once

#include <QFont>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// The surface a control library's control is built on (the user-control object of the
// forms-and-controls run time): its scale in twips, text measuring in its own font, the
// change notification to the host, the three property-bag handlers, Show and Hide, and
// focus entering and leaving the control as a whole.
//
// A control derives from ControlSurface, declares its members as the type library names
// them and overrides the handlers it needs. Host and control meet only through the
// meta-object by name: the host calls InitProperties(), ReadProperties(bag) and
// WriteProperties(bag), and listens to propertyChanged(name).
namespace lumaro::control {

class ControlSurface : public QWidget {
    Q_OBJECT
public:
    explicit ControlSurface(QWidget *parent = nullptr);
    ~ControlSurface() override;

    Q_INVOKABLE void InitProperties();
    Q_INVOKABLE void ReadProperties(QObject *bag);
    Q_INVOKABLE void WriteProperties(QObject *bag);

    double twipsPerPixelX() const;
    double twipsPerPixelY() const;
    // The inner size in twips (ScaleWidth, ScaleHeight).
    double scaleWidth() const;
    double scaleHeight() const;
    // The screen the control is on, in twips (Screen.Width, Screen.Height).
    double screenWidth() const;
    double screenHeight() const;
    int twipsToPixelsX(double twips) const;
    int twipsToPixelsY(double twips) const;
    // Width and height of a text printed on the surface, in twips, in the surface's own
    // font (which the control's Font members never change).
    double textWidth(const QString &text) const;
    double textHeight(const QString &text) const;

    bool fontTransparent() const { return m_fontTransparent; }
    void setFontTransparentValue(bool on) { m_fontTransparent = on; }

    // The host's ambient font: the font of the form the control is sited on.
    QFont ambientFont() const;

    // A stable window handle number for a widget of any library in the process; the
    // surface and each inner control have their own.
    static qlonglong handleOf(QWidget *widget);

    // True while a cancelled validation is putting the focus back, so the control's
    // focus handlers can ignore the round trip.
    bool restoringFocus() const { return m_restoringFocus; }

signals:
    void propertyChanged(const QString &name);

protected:
    // Sent after a property write succeeded.
    void notifyChanged(const QString &name) { emit propertyChanged(name); }

    virtual void initProperties() {}
    virtual void readProperties(QObject *bag) { Q_UNUSED(bag) }
    virtual void writeProperties(QObject *bag) { Q_UNUSED(bag) }

    // The focus came into the control from outside it, or left it for another widget of
    // the application (a window losing activation is neither).
    virtual void enterFocus() {}
    virtual void exitFocus() {}
    // Shown or hidden by the host.
    virtual void surfaceShown() {}
    virtual void surfaceHidden() {}

    // Raises the validation of the inner control when the focus is about to leave it for
    // a widget whose CausesValidation is True; returns true to keep the focus there.
    virtual bool validate() { return false; }
    // Watches the inner control whose leaving is validated.
    void watchValidation(QWidget *inner);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFocusChanged(QWidget *old, QWidget *now);

    bool m_fontTransparent = true;
    bool m_focusInside = false;
    bool m_restoringFocus = false;
    bool m_innerFocused = false;
    QPointer<QWidget> m_validated;
};

// Whether the focus moving to a widget runs the validation of the control it leaves:
// the widget's (or its control's) CausesValidation, True when it has none.
bool causesValidation(const QWidget *target);

// The property bag of the host, reached by name. A bag that fails raises its error; a
// bag without these members raises 438.
QVariant readProperty(QObject *bag, const QString &name, const QVariant &defaultValue);
void writeProperty(QObject *bag, const QString &name, const QVariant &value, const QVariant &defaultValue);

}  // namespace lumaro::control
