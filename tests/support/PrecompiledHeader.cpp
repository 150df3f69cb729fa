// Builds the precompiled header (GoogleTest, GoogleMock and common standard headers) that every test
// executable of the layers reuses, so it is compiled once per build instead of once per executable.
