Language="FRA"
