// Placeholder until the fixture builder lands.
