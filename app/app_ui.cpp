// Anchors the screens library when a build has no screen sources yet.
