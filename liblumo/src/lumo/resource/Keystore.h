#pragma once

namespace Lumo {
// Opaque key-store handle handed from the resource manager to the archive manager and the archives. They keep it
// and never use it: no archive is trusted because of a key store.
class Keystore {};
} // namespace Lumo
