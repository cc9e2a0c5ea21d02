#pragma once

#include "TextFormatting.h"

#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

// What the overlays share, standing in for a phone's transformable view: an untransformed
// size, a centre in the superview and a rotation-and-scale transform about that centre.
// The widget itself covers the transformed frame with room for the handles, and its mask
// is the hit area, so presses outside it reach what lies below.
class PageOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double borderWidth = 1.0;
    static constexpr double buttonSize = 30.0;

    bool isEditing = false;

    QSizeF boundsSize() const { return size_; }
    QPointF center() const { return center_; }
    QTransform transform() const { return transform_; }
    void setCenter(QPointF center);
    void setTransform(const QTransform& transform);
    // The frame as a phone reports it: the axis-aligned box of the transformed bounds,
    // in the superview's coordinates.
    QRectF frame() const;
    void setFrame(const QRectF& frame); // resets the transform
    // The rotation angle of the transform, atan2(b, a).
    double angle() const;
    // The border's width now: 1 while editing, 0 when idle.
    double currentBorderWidth() const { return isEditing ? borderWidth : 0.0; }

    // Hit testing in the overlay's own coordinates (origin at its bounds' top left).
    bool pointInside(QPointF local) const;
    // A point of the superview in the overlay's own coordinates.
    QPointF fromSuperview(QPointF point) const;
    QPointF toSuperview(QPointF local) const;

    void handleTap();
    void checkButtonTapped();
    virtual void deleteButtonTapped() = 0;

    // The editor's gesture recognisers: a move by a translation in the superview, and a
    // pinch by a factor.
    std::function<void(PageOverlay*, QPointF)> panRecognizer;
    std::function<void(PageOverlay*, double)> pinchRecognizer;

    QPushButton* deleteButton();
    QPushButton* checkButton();

Q_SIGNALS:
    // The place, size, turn or content changed.
    void changed();

protected:
    explicit PageOverlay(QWidget* parent);
    void finishSetup();

    // Draws the content into the bounds rectangle (0, 0, w, h) of an already transformed painter.
    virtual void paintContent(QPainter& painter, const QRectF& bounds) = 0;
    // Handles positioned at points of the bounds (own coordinates): (handle, anchor).
    virtual QList<std::pair<QWidget*, QPointF>> handles();
    virtual void showHandles(bool shown);
    void relayout();

    QPushButton* makeHandle(const QString& symbol, const QColor& tint, const QString& name);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Without a pointer: arrows move (with Shift, further), + and - resize, Return or Space
    // edits and ends editing, Delete removes.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QSizeF size_;
    QPointF center_;
    QTransform transform_;
    QPointer<QPushButton> deleteButton_, checkButton_;
    QPointF pressAt_;
    QPointF lastAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool laying_ = false;
};

// A signature on the page: its image drawn aspect-fit, with delete, check and rotate handles.
class DraggableImageView : public PageOverlay {
    Q_OBJECT
public:
    explicit DraggableImageView(const QImage& image, QWidget* parent = nullptr);

    QImage image() const { return image_; }
    QWidget* rotateHandle();

    void deleteButtonTapped() override;
    // The rotate handle taken at `location` in the superview: the turn follows the pointer
    // from there, so the first touch does not move the signature.
    void beginRotate(QPointF location);
    // The rotate handle dragged to `location` in the superview. The signature keeps its size.
    void handleRotatePan(QPointF location);
    void endRotate() { grabOffset_.reset(); }

protected:
    void paintContent(QPainter& painter, const QRectF& bounds) override;
    QList<std::pair<QWidget*, QPointF>> handles() override;
    void showHandles(bool shown) override;

private:
    QImage image_;
    QPointer<QWidget> rotateHandle_;
    std::optional<double> grabOffset_;
};

// A text on the page with delete, check and edit handles. Underline shows on screen only.
class DraggableTextLabel : public PageOverlay {
    Q_OBJECT
public:
    explicit DraggableTextLabel(const QRectF& frame, QWidget* parent = nullptr);

    std::function<void()> onEditTapped;

    QString text() const { return text_; }
    QFont font() const { return font_; }
    QColor textColor() const { return color_; }
    // The text's size in the overlay's own points (before a pinch).
    double fontSize() const { return fontSize_; }
    Qt::Alignment alignment() const { return alignment_; }
    bool isUnderlined() const { return underlined_; }
    void setText(const QString& text);
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    void setUnderlined(bool underlined);

    // Takes the record's text, colour, alignment, font (the system font of its size with its
    // traits) and underline; the record is kept as the one last applied.
    void applyFormatting(const TextFormatting& formatting);
    TextFormatting formatting() const { return formatting_; }

    QPushButton* editButton();
    void deleteButtonTapped() override;
    void editButtonTapped();

protected:
    void paintContent(QPainter& painter, const QRectF& bounds) override;
    QList<std::pair<QWidget*, QPointF>> handles() override;
    void showHandles(bool shown) override;

private:
    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double fontSize_ = 17;
    bool bold_ = false;
    bool italic_ = false;
    bool underlined_ = false;
    TextFormatting formatting_;
    QPointer<QPushButton> editButton_;
};
