console.log("hello from kesh", process.version);
