"""Stand-in for the map service: encodes vector units, scale masks and division data and serves them."""
