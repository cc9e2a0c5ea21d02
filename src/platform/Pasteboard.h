#pragma once

#include <QString>

// The general pasteboard: the desktop clipboard.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void setString(const QString& text) = 0;
    virtual QString string() const = 0;
};

class SystemPasteboard final : public Pasteboard {
public:
    void setString(const QString& text) override;
    QString string() const override;
    // The process-wide clipboard.
    static SystemPasteboard& shared();
};
