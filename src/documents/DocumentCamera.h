#pragma once

// The system document camera that turns paper into page pictures.
namespace DocumentCamera {

// Whether this device has a document camera. The desktop has none, so the
// capture flows answer with their "not supported" alert.
bool isSupported();

} // namespace DocumentCamera
