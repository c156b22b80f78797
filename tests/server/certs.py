#!/usr/bin/env python3
"""A throw-away CA and a server certificate for 127.0.0.1 and localhost, made with the openssl CLI.

Usage: certs.py FOLDER [HOST ...]   (writes ca.pem, ca.key, server.pem, server.key into FOLDER)

Each HOST is one more DNS name in the server certificate, such as the host name compiled into the
executable, which tests reach through a loopback proxy (connect_proxy.py).

Clients trust ca.pem (the tests point QOR_CA_BUNDLE at it); the server presents server.pem.
The keys are P-256, the certificates valid for two days from now.
"""

import os
import subprocess
import sys

def _server_extensions(hosts):
    names = ",".join(["IP:127.0.0.1", "DNS:localhost"] + ["DNS:" + host for host in hosts])
    return "\n".join([
        "basicConstraints=critical,CA:FALSE",
        "keyUsage=critical,digitalSignature,keyEncipherment",
        "extendedKeyUsage=serverAuth",
        "subjectAltName=" + names,
        "",
    ])


def _openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder, hosts=()):
    """Makes the CA and the server certificate in folder unless they are there; returns their paths."""
    paths = {name: os.path.join(folder, name) for name in ("ca.pem", "ca.key", "server.pem", "server.key")}
    if all(os.path.exists(path) for path in paths.values()):
        return paths
    os.makedirs(folder, exist_ok=True)
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *curve, "-keyout", paths["ca.key"], "-out", paths["ca.pem"], "-days", "2",
             "-subj", "/CN=QOR installer test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    request = os.path.join(folder, "server.csr")
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w", encoding="ascii") as file:
        file.write(_server_extensions(hosts))
    _openssl("req", "-new", *curve, "-keyout", paths["server.key"], "-out", request, "-subj", "/CN=localhost")
    _openssl("x509", "-req", "-in", request, "-CA", paths["ca.pem"], "-CAkey", paths["ca.key"],
             "-set_serial", "1", "-days", "2", "-extfile", extensions, "-out", paths["server.pem"])
    os.remove(request)
    os.remove(extensions)
    return paths


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in make_certificates(sys.argv[1], sys.argv[2:]).values():
        print(path)
