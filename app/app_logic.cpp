// Anchors the logic library when a build has no logic sources yet.
