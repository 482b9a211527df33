// The reference HTTP server of the benchmark, on Go's net/http: the same two modes as
// server.js. Prints its port.
package main

import (
	"encoding/json"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
)

func main() {
	hello := []byte("hello world\n")
	mode := "hello"
	if len(os.Args) > 1 {
		mode = os.Args[1]
	}
	handler := func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "text/plain")
		w.Header().Set("Content-Length", strconv.Itoa(len(hello)))
		w.Write(hello)
	}
	if mode == "json" {
		handler = func(w http.ResponseWriter, r *http.Request) {
			body, err := io.ReadAll(r.Body)
			if err != nil {
				http.Error(w, err.Error(), 400)
				return
			}
			var doc struct {
				Items []interface{} `json:"items"`
			}
			if err := json.Unmarshal(body, &doc); err != nil {
				http.Error(w, err.Error(), 400)
				return
			}
			answer, _ := json.Marshal(map[string]interface{}{"ok": true, "items": len(doc.Items)})
			w.Header().Set("Content-Type", "application/json")
			w.Header().Set("Content-Length", strconv.Itoa(len(answer)))
			w.Write(answer)
		}
	}
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	fmt.Println(l.Addr().(*net.TCPAddr).Port)
	http.Serve(l, http.HandlerFunc(handler))
}
