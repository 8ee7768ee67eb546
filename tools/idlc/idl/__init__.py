"""Interface compiler for the MIDL-style subset used by this project."""
