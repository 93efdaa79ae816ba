#pragma once

// The key-store handle the resource layers pass along; it exists only as a type and vouches for nothing.

namespace Lumo {
// Opaque key-store handle handed from the resource manager to the archive manager and the archives. They keep it
// and never use it: no archive is trusted because of a key store.
class Keystore {};
} // namespace Lumo
