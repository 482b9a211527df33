// The reference HTTPS server of the benchmark, on Go's net/http and crypto/tls: "hello world"
// over TLS 1.2 with ECDHE-RSA and AES-128-GCM, as https-server.js. Prints its port.
// Arguments: key file, certificate file.
package main

import (
	"crypto/tls"
	"fmt"
	"io"
	"log"
	"net"
	"net/http"
	"os"
	"strconv"
)

func main() {
	cert, err := tls.LoadX509KeyPair(os.Args[2], os.Args[1])
	if err != nil {
		panic(err)
	}
	config := &tls.Config{
		Certificates:     []tls.Certificate{cert},
		MinVersion:       tls.VersionTLS12,
		MaxVersion:       tls.VersionTLS12,
		CipherSuites:     []uint16{tls.TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256},
		CurvePreferences: []tls.CurveID{tls.CurveP256},
	}
	hello := []byte("hello world\n")
	handler := func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "text/plain")
		w.Header().Set("Content-Length", strconv.Itoa(len(hello)))
		w.Write(hello)
	}
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	fmt.Println(l.Addr().(*net.TCPAddr).Port)
	// wrk leaves handshakes unfinished when a run ends: not worth a line each.
	server := &http.Server{Handler: http.HandlerFunc(handler), TLSConfig: config,
		ErrorLog: log.New(io.Discard, "", 0)}
	server.ServeTLS(l, "", "")
}
