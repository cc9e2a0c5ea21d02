#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The read-only resource bundle shipped beside the binary.
//
// Layout (all exact paths; lookups never list folders):
//   <root>/<name>.<type>                  top-level resources
//   <root>/<folder>/<name>.<type>         resources in a named folder
//   <root>/Assets/<name>.dataset/data     the asset catalogue's data assets
//   <root>/Info.json                      bundle information and addresses
class ResourceBundle {
public:
    explicit ResourceBundle(QString root);

    // The application's main bundle: VELUNOR_BUNDLE, else "Resources" beside the
    // binary, else ../share/velunor/Resources, else the build tree's bundle.
    static ResourceBundle main();
    // Points the main bundle elsewhere (tests with fixture bundles).
    static void setMainRoot(const QString& root);

    QString root() const { return root_; }

    // "<name>.<type>" at the top level, or inside `folder` when one is given.
    std::optional<QString> path(const QString& name, const QString& type,
                                const QString& folder = {}) const;
    // A resource named with its own extension, possibly with folders ("a/b.gif").
    std::optional<QString> pathForResource(const QString& nameWithExtension) const;
    // Bytes of the data asset `name` in the asset catalogue.
    std::optional<QByteArray> dataAsset(const QString& name) const;

    QJsonObject info() const;

private:
    std::optional<QString> existing(const QString& relative) const;
    QString root_;
};
