#pragma once

#include <QPointer>
#include <QWidget>
#include <cmath>

// The height of one view, held as a constant the way a layout constraint is:
// setting the constant fixes the view's height.
class HeightConstraint {
public:
    HeightConstraint() = default;
    HeightConstraint(QWidget* view, double constant) : view_(view) { setConstant(constant); }

    double constant() const { return constant_; }
    void setConstant(double value) {
        constant_ = value;
        if (view_)
            view_->setFixedHeight(int(std::lround(value)));
    }

private:
    QPointer<QWidget> view_;
    double constant_ = 0;
};
